// The module-local exit list: functions that code inside the library registers
// for unload time. They run when this module unloads (dlclose or the end of the
// process), once each, the most recently registered first.
#ifndef ZUBCPRT_MODULE_EXIT_LIST_H
#define ZUBCPRT_MODULE_EXIT_LIST_H

#include "../platform/runtime.h"

namespace ZUBCPRT_NAMESPACE {

class exit_list {
public:
    typedef void (*function)();
    // realloc's contract: null when the block cannot be had, the old one kept;
    // the list gives its block back with platform::free_block.
    typedef void* (*resizer)(void*, std::size_t);

    constexpr explicit exit_list(resizer resize = &platform::resize_block) noexcept
        : resize_(resize) {}
    exit_list(const exit_list&) = delete;
    exit_list& operator=(const exit_list&) = delete;

    // Starts an empty list (process attach).
    void create() noexcept;
    // Appends fn: 0 when registered, -1 when the list cannot be extended, in
    // which case it is unchanged.
    int add(function fn) noexcept;
    // Calls every registered function once, newest first, skipping empty entries,
    // then discards the list (process detach).
    void run_and_discard() noexcept;

private:
    resizer resize_;
    function* entries_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
};

// The one list of this module, and registration onto it.
extern exit_list module_exit_list;
int register_at_exit(exit_list::function fn) noexcept;

} // namespace ZUBCPRT_NAMESPACE

#endif
