// The module-local exit list: functions that code inside the library registers
// for unload time. They run when this module unloads (dlclose or the end of the
// process), once each, the most recently registered first.
#ifndef ZUBCPRT_MODULE_EXIT_LIST_H
#define ZUBCPRT_MODULE_EXIT_LIST_H

#include <cstddef>
#include <cstdlib>

namespace zub {

class _Exit_list {
public:
    typedef void (*_Function)();
    // realloc's contract: null when the block cannot be had, the old one kept;
    // the list gives its block back with free.
    typedef void* (*_Resizer)(void*, std::size_t);

    constexpr explicit _Exit_list(_Resizer _Resize = &std::realloc) noexcept : _Resize(_Resize) {}
    _Exit_list(const _Exit_list&) = delete;
    _Exit_list& operator=(const _Exit_list&) = delete;

    // Starts an empty list (process attach).
    void _Create() noexcept;
    // Appends _Fn: 0 when registered, -1 when the list cannot be extended, in
    // which case it is unchanged.
    int _Register(_Function _Fn) noexcept;
    // Calls every registered function once, newest first, skipping empty entries,
    // then discards the list (process detach).
    void _Run_and_discard() noexcept;

private:
    _Resizer _Resize;
    _Function* _Entries = nullptr;
    std::size_t _Count = 0;
    std::size_t _Capacity = 0;
};

// The one list of this module, and registration onto it.
extern _Exit_list _Module_exit_list;
int _Register_at_exit(_Exit_list::_Function _Fn) noexcept;

} // namespace zub

#endif
