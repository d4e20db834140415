// SPDX-License-Identifier: BSL-1.0
// ThreadSanitizer's annotations, for the lock's sake and the share counts'.
// Clients may be built with the sanitizer while this library is not; the
// sanitizer then cannot see the futex behind the lock, and it reports the data
// that clients guard with _Lockit as raced. Told of each entry and leave, it
// orders the guarded data as it would under a mutex of its own. Likewise it
// cannot see the library's changes of a share count: told of each as an
// acquire or a release at the count's address, it orders a block's units as
// the client's own inline changes of the count do.
//
// The references are weak and undefined: the sanitizer's runtime, where a client
// brings it into the process, defines them; otherwise they stay null, nothing is
// called, and each annotation costs one test of an address. The C++ names are
// the library's own; only the symbols are the runtime's.
#ifndef ZUBCPRT_PLATFORM_TSAN_H
#define ZUBCPRT_PLATFORM_TSAN_H

#include "../../base/config.h"

namespace ZUBCPRT_NAMESPACE::platform::tsan {

#if defined(_WIN32)
constexpr bool present() noexcept { return false; }
inline void created(void*) noexcept {}
inline void before_enter(void*) noexcept {}
inline void after_enter(void*) noexcept {}
inline void before_leave(void*) noexcept {}
inline void after_leave(void*) noexcept {}
inline void acquire(void*) noexcept {}
inline void release(void*) noexcept {}
#else
extern "C" {
[[gnu::weak]] void mutex_create(void* mutex, unsigned flags) noexcept
    __asm__("__tsan_mutex_create");
[[gnu::weak]] void mutex_pre_lock(void* mutex, unsigned flags) noexcept
    __asm__("__tsan_mutex_pre_lock");
[[gnu::weak]] void mutex_post_lock(void* mutex, unsigned flags, int recursion) noexcept
    __asm__("__tsan_mutex_post_lock");
[[gnu::weak]] int mutex_pre_unlock(void* mutex, unsigned flags) noexcept
    __asm__("__tsan_mutex_pre_unlock");
[[gnu::weak]] void mutex_post_unlock(void* mutex, unsigned flags) noexcept
    __asm__("__tsan_mutex_post_unlock");
[[gnu::weak]] void acquire(void* address) noexcept __asm__("__tsan_acquire");
[[gnu::weak]] void release(void* address) noexcept __asm__("__tsan_release");
}

// The runtime's creation flags: a static object that needs no construction, and
// a mutex that its holder may enter again.
constexpr unsigned linker_init = 1U << 0;
constexpr unsigned write_reentrant = 1U << 1;

// Whether the sanitizer's runtime is in the process; it defines all seven or none.
inline bool present() noexcept { return &mutex_pre_lock != nullptr; }

// Each of these only where present() is true.
inline void created(void* mutex) noexcept { mutex_create(mutex, linker_init | write_reentrant); }
inline void before_enter(void* mutex) noexcept { mutex_pre_lock(mutex, 0); }
inline void after_enter(void* mutex) noexcept { mutex_post_lock(mutex, 0, 0); }
inline void before_leave(void* mutex) noexcept { (void)mutex_pre_unlock(mutex, 0); }
inline void after_leave(void* mutex) noexcept { mutex_post_unlock(mutex, 0); }
#endif

} // namespace ZUBCPRT_NAMESPACE::platform::tsan

#endif
