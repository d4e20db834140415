// SPDX-License-Identifier: BSL-1.0
// The loader hook: how the platform tells the module that it is loaded and
// unloaded. Each backend calls module_entry with the loader's events, process
// attach when the module is loaded and process detach when it is unloaded
// (dlclose, FreeLibrary or the end of the process). On Linux the shared
// object's ELF init and fini hooks call it, the only notifications a shared
// object gets (linux/loader.cpp); on Windows the module's entry point, which the
// system's loader calls, and which switches the loader's thread notifications
// off at process attach, as the module keeps nothing per thread
// (windows/loader.cpp).
//
// module_entry belongs to the module layer, above the platform: it is the one
// call that runs up through the layers, and tests/layout/layers.py knows it.
#ifndef ZUBCPRT_PLATFORM_LOADER_H
#define ZUBCPRT_PLATFORM_LOADER_H

#include "../../base/config.h"

namespace ZUBCPRT_NAMESPACE {

namespace platform {
// The events, numbered as the Windows loader numbers its reasons, so that the
// entry point there hands them on as they come. The thread events never reach
// the module, switched off or never sent; one arriving anyway is ignored.
enum load_event : unsigned int {
    process_detach = 0,
    process_attach = 1,
    thread_attach = 2,
    thread_detach = 3,
};
} // namespace platform

// The module's entry function (module/entry.cpp): true on success.
bool module_entry(void* module, unsigned int event, void* reserved) noexcept;

} // namespace ZUBCPRT_NAMESPACE

#endif
