// The module's entry function: what loading and unloading do.
#include "../platform/loader.h"
#include "exit_list.h"

namespace ZUBCPRT_NAMESPACE {

bool module_entry(void* handle, unsigned int reason, void*) noexcept {
    switch (reason) {
    case platform::DLL_PROCESS_ATTACH:
        // Every exported object already holds its value; nothing else to set up.
        module_exit_list.create();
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
