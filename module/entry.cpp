// The module's entry function: what loading and unloading do.
#include "../platform/loader.h"
#include "exit_list.h"

namespace zub {

bool _Module_entry(void* _Module, unsigned int _Reason, void*) noexcept {
    switch (_Reason) {
    case platform::DLL_PROCESS_ATTACH:
        // Every exported object already holds its value; nothing else to set up.
        _Module_exit_list._Create();
        platform::DisableThreadLibraryCalls(_Module);
        break;
    case platform::DLL_PROCESS_DETACH:
        _Module_exit_list._Run_and_discard();
        break;
    default: // thread notifications are switched off; one arriving anyway is ignored
        break;
    }
    return true;
}

} // namespace zub
