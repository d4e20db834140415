#include "loader.h"

extern "C" void* __dso_handle; // this shared object, as the toolchain names it

namespace zub::platform {
namespace {

constinit bool _Thread_calls_off = false;

// Run by the dynamic loader through the init and fini arrays, not by any object's
// constructor: the library has no dynamic initialisation of its own.
__attribute__((constructor)) void _Process_attach() {
    _Module_entry(&__dso_handle, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void _Process_detach() {
    _Module_entry(&__dso_handle, DLL_PROCESS_DETACH, nullptr);
}

} // namespace

bool DisableThreadLibraryCalls(void*) noexcept {
    _Thread_calls_off = true;
    return true;
}

bool _Thread_library_calls_disabled() noexcept { return _Thread_calls_off; }

} // namespace zub::platform
