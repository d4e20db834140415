// SPDX-License-Identifier: BSL-1.0
#include "../internal/loader.h"

// This shared object, under the toolchain's own name for it.
extern "C" void* __dso_handle; // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

namespace ZUBCPRT_NAMESPACE::platform {
namespace {

// Run by the dynamic loader through the init and fini arrays, not by any object's
// constructor: the library has no dynamic initialisation of its own.
__attribute__((constructor)) void on_load() {
    module_entry(&__dso_handle, process_attach, nullptr);
}

__attribute__((destructor)) void on_unload() {
    module_entry(&__dso_handle, process_detach, nullptr);
}

} // namespace
} // namespace ZUBCPRT_NAMESPACE::platform
