// SPDX-License-Identifier: BSL-1.0
// The module's entry function: what loading and unloading do.
#include "../base/internal/exit_list.h"
#include "../platform/internal/loader.h"
#include "../platform/internal/runtime.h"

namespace ZUBCPRT_NAMESPACE {

constinit exit_list module_exit_list(&platform::resize_block, &platform::free_block);

int register_at_exit(exit_list::function fn) noexcept { return module_exit_list.add(fn); }

bool module_entry(void*, unsigned int event, void*) noexcept {
    switch (event) {
    case platform::process_attach:
        // Every exported object already holds its value; nothing else to set up.
        module_exit_list.reset();
        break;
    case platform::process_detach:
        module_exit_list.run_and_discard();
        break;
    default: // thread events never reach the module; one arriving anyway is ignored
        break;
    }
    return true;
}

} // namespace ZUBCPRT_NAMESPACE
