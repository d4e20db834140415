// SPDX-License-Identifier: BSL-1.0
#include "../internal/loader.h"

// This shared object, under the toolchain's own name for it.
extern "C" void* __dso_handle; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace ZUBCPRT_NAMESPACE::platform {
namespace {

constinit bool thread_calls_off = false;

// Run by the dynamic loader through the init and fini arrays, not by any object's
// constructor: the library has no dynamic initialisation of its own.
__attribute__((constructor)) void process_attach() {
    module_entry(&__dso_handle, DLL_PROCESS_ATTACH, nullptr);
}

__attribute__((destructor)) void process_detach() {
    module_entry(&__dso_handle, DLL_PROCESS_DETACH, nullptr);
}

} // namespace

bool DisableThreadLibraryCalls(void*) noexcept {
    thread_calls_off = true;
    return true;
}

bool thread_library_calls_disabled() noexcept { return thread_calls_off; }

} // namespace ZUBCPRT_NAMESPACE::platform
