// SPDX-License-Identifier: BSL-1.0
// The module's entry function: what loading and unloading do. The platform's
// loader hook calls it, the one call up through the layers.
#include "../base/internal/exit_list.h"
#include "../platform/internal/loader.h"
#include "../platform/internal/runtime.h"

namespace ZUBCPRT_NAMESPACE {

bool module_entry(void*, unsigned int event, void*) noexcept {
    switch (event) {
    case platform::process_attach:
        // Every exported object already holds its value; the exit list gets the
        // platform's storage.
        module_exit_list.attach(&platform::resize_block, &platform::free_block);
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
