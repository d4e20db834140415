// SPDX-License-Identifier: BSL-1.0
// The loader's notifications, as the module's entry function receives them.
//
// On Linux the ELF init and fini hooks of the shared object deliver process attach
// when the library is loaded and process detach when it is unloaded (dlclose or the
// end of the process). Thread notifications never arrive there; the request to
// switch them off is recorded all the same. The Windows module's entry point gets
// the system loader's notifications and makes the request of the system
// (windows/loader.cpp).
#ifndef ZUBCPRT_PLATFORM_LOADER_H
#define ZUBCPRT_PLATFORM_LOADER_H

#include "../../base/config.h"

namespace ZUBCPRT_NAMESPACE::platform {

enum entry_reason : unsigned int {
    DLL_PROCESS_DETACH = 0,
    DLL_PROCESS_ATTACH = 1,
    DLL_THREAD_ATTACH = 2,
    DLL_THREAD_DETACH = 3,
};

// Records that the module wants no thread notifications; true, as it succeeds.
bool DisableThreadLibraryCalls(void* handle) noexcept;
bool thread_library_calls_disabled() noexcept;

} // namespace ZUBCPRT_NAMESPACE::platform

namespace ZUBCPRT_NAMESPACE {
// The module's entry function, defined by the module frame: true on success.
bool module_entry(void* handle, unsigned int reason, void* reserved) noexcept;
} // namespace ZUBCPRT_NAMESPACE

#endif
