// SPDX-License-Identifier: BSL-1.0
// What the library takes from the C and C++ runtime, under the standard names in
// std: size_t, uintptr_t and int32_t, offsetof, placement new and the global
// allocation operators, the C block and text routines, swap, and in the platform
// namespace:
//
//   allocate(size)            a block from the global allocation operator, given
//                             back with operator delete; null where the runtime's
//                             operator new returns null (the Windows C runtime
//                             without a new handler), and whatever it raises
//                             where it raises (std::bad_alloc)
//   resize_block(block, size) realloc's contract, for the exit list: null when no
//                             block can be had, block then kept
//   free_block(block)         gives such a block back; null is ignored
//
// Internal: never included by a public header.
#ifndef ZUBCPRT_PLATFORM_RUNTIME_H
#define ZUBCPRT_PLATFORM_RUNTIME_H

#include "../../base/config.h"

#if defined(_WIN32)
#include "../windows/runtime.h"
#else
#include "../linux/runtime.h"
#endif

#endif
