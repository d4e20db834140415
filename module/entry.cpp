// SPDX-License-Identifier: BSL-1.0
// The module's entry function: what loading and unloading do.
#include "../base/internal/exit_list.h"
#include "../platform/internal/loader.h"
#include "../platform/internal/runtime.h"

namespace ZUBCPRT_NAMESPACE {

constinit exit_list module_exit_list(&platform::resize_block, &platform::free_block);

int register_at_exit(exit_list::function fn) noexcept { return module_exit_list.add(fn); }

bool module_entry(void* handle, unsigned int reason, void*) noexcept {
    switch (reason) {
    case platform::DLL_PROCESS_ATTACH:
        // Every exported object already holds its value; nothing else to set up.
        module_exit_list.reset();
        platform::DisableThreadLibraryCalls(handle);
        break;
    case platform::DLL_PROCESS_DETACH:
        module_exit_list.run_and_discard();
        break;
    default: // thread notifications are switched off; one arriving anyway is ignored
        break;
    }
    return true;
}

} // namespace ZUBCPRT_NAMESPACE
