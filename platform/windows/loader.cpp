// SPDX-License-Identifier: BSL-1.0
// The module's entry point, which the system's loader calls with its
// notifications, and the one request the module makes of the loader.
#include "../internal/loader.h"

namespace ZUBCPRT_NAMESPACE::platform {

namespace kernel32 {
extern "C" __declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void* module);
} // namespace kernel32

namespace {

constinit bool thread_calls_off = false;

} // namespace

bool DisableThreadLibraryCalls(void* handle) noexcept {
    thread_calls_off = kernel32::DisableThreadLibraryCalls(handle) != 0;
    return thread_calls_off;
}

bool thread_library_calls_disabled() noexcept { return thread_calls_off; }

} // namespace ZUBCPRT_NAMESPACE::platform

// No C runtime start-up code runs before it: the module has nothing to construct.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
    return ZUBCPRT_NAMESPACE::module_entry(instance, reason, reserved) ? 1 : 0;
}
