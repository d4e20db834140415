// SPDX-License-Identifier: BSL-1.0
// What the lock takes from the platform, in the library's own terms. A section
// is a recursive mutex: its holder may enter it again, and leaves it once per
// entry. All-zero bytes are a section before it is set up.
//
//   set_up_section(s)              makes s idle, before its first entry
//   enter_section(s)               returns once the calling thread holds s
//   leave_section(s)               gives back one of the holder's entries
//   retire_section(s)              at teardown, once for good: gives back what s
//                                  holds of the system's
//   section_held_by_this_thread(s) whether the calling thread holds s; asked of
//                                  a retired section too
//
// Where retiring frees the section (the system's, on Windows), nobody holds it
// afterwards and nobody enters or leaves it again. Where it frees nothing (the
// futex of the Linux backend), the section stays a working mutex for good: its
// holder leaves it as before, and the threads waiting for it get through in
// turn.
//
// For the lock's state, a 32-bit value: exchange(target, value), and
// compare_exchange(target, value, comparand), which stores value only where
// target holds comparand, both full barriers that return the value held
// before; load_acquire and store_release, below. And
// sleep_for(milliseconds), for a thread that waits while another sets the lock
// up.
//
// Each backend maps the section: windows/sync.h onto the system's critical
// sections, interlocked operations and sleep (kernel32.dll), linux/sync.h onto
// one futex word of its own.
#ifndef ZUBCPRT_PLATFORM_SYNC_H
#define ZUBCPRT_PLATFORM_SYNC_H

#if defined(_WIN32)
#include "../windows/sync.h" // the system's own
#else
#include "../linux/sync.h" // a futex
#endif

namespace ZUBCPRT_NAMESPACE::platform {

// Loads and stores of an aligned 32-bit value, the same on every platform.
inline std::int32_t load_acquire(const volatile std::int32_t* source) noexcept {
    return __atomic_load_n(source, __ATOMIC_ACQUIRE);
}
inline void store_release(volatile std::int32_t* target, std::int32_t value) noexcept {
    __atomic_store_n(target, value, __ATOMIC_RELEASE);
}

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
