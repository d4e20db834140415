// SPDX-License-Identifier: BSL-1.0
// The module's entry point, which the system's loader calls with its
// notifications: the loader hook on Windows.
#include "../internal/loader.h"

namespace ZUBCPRT_NAMESPACE::platform::kernel32 {
extern "C" __declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void* module);
} // namespace ZUBCPRT_NAMESPACE::platform::kernel32

// No C runtime start-up code runs before it: the module has nothing to construct.
// The loader's reasons are the hook's events, number for number. The module keeps
// nothing per thread, so at process attach it asks the loader to leave out the
// thread notifications.
extern "C" int __stdcall DllMain(void* instance, unsigned long reason, void* reserved) {
    namespace platform = ZUBCPRT_NAMESPACE::platform;
    if (reason == platform::process_attach)
        (void)platform::kernel32::DisableThreadLibraryCalls(instance);
    return ZUBCPRT_NAMESPACE::module_entry(instance, reason, reserved) ? 1 : 0;
}
