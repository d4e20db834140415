// SPDX-License-Identifier: BSL-1.0
// Whether the process has only ever had one thread, so that a read-modify-write
// of shared memory may be done with plain loads and stores: no other thread can
// see the intermediate value. The answer only ever changes from yes to no, when
// the first further thread is created, which happens-before anything that thread
// does.
#ifndef ZUBCPRT_PLATFORM_THREADS_H
#define ZUBCPRT_PLATFORM_THREADS_H

#include "../base/config.h"

// Found by its header, not by __GLIBC__: that macro comes with the C library's
// headers, and a translation unit that had included none before this one would
// compile the other answer, a second definition of an inline function.
#if defined(__linux__) && __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define ZUBCPRT_SINGLE_THREADED_FLAG 1
#endif

namespace ZUBCPRT_NAMESPACE {
namespace platform {

ZUBCPRT_INLINE_ABI bool single_threaded() noexcept {
#if defined(ZUBCPRT_SINGLE_THREADED_FLAG)
    return __libc_single_threaded != 0;
#else
    return false; // no cheap way to tell: always synchronise
#endif
}

} // namespace platform
} // namespace ZUBCPRT_NAMESPACE

#endif
