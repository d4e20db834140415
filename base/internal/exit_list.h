// SPDX-License-Identifier: BSL-1.0
// The module-local exit list: functions that code inside the library registers
// for unload time. They run when this module unloads (dlclose or the end of the
// process), once each, the most recently registered first.
#ifndef ZUBCPRT_BASE_EXIT_LIST_H
#define ZUBCPRT_BASE_EXIT_LIST_H

#include "../config.h"

namespace ZUBCPRT_NAMESPACE {

class exit_list {
public:
    typedef void (*function)();
    typedef __SIZE_TYPE__ size_type;
    // realloc's contract: null when the block cannot be had, the old one kept;
    // and the release of such a block. The platform provides both, so the list,
    // below it, is handed them.
    typedef void* (*resizer)(void*, size_type);
    typedef void (*releaser)(void*);

    // Empty, and without storage until it is attached.
    constexpr exit_list() noexcept = default;
    exit_list(const exit_list&) = delete;
    exit_list& operator=(const exit_list&) = delete;

    // At process attach: hands the list the storage it grows in, and empties it,
    // forgetting whatever it held without releasing it.
    void attach(resizer resize, releaser release) noexcept;
    // Appends fn: 0 when registered, -1 when the list cannot be extended (or has
    // no storage yet), in which case it is unchanged.
    int add(function fn) noexcept;
    // Calls every registered function once, newest first, skipping empty entries,
    // then discards the list, which keeps its storage (process detach).
    void run_and_discard() noexcept;

private:
    resizer resize_ = nullptr;
    releaser release_ = nullptr;
    function* entries_ = nullptr;
    size_type count_ = 0;
    size_type capacity_ = 0;
};

// The one list of this module, handed the platform's storage by the module
// entry at process attach, and registration onto it. Constant-initialised, which
// the check of static initialisers (under /Zc:threadSafeInit-) cannot see here.
extern constinit exit_list module_exit_list; // NOLINT(bugprone-dynamic-static-initializers)
int register_at_exit(exit_list::function fn) noexcept;

} // namespace ZUBCPRT_NAMESPACE

#endif
