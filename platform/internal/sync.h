// SPDX-License-Identifier: BSL-1.0
// What the lock relies on, under the system's names: a recursive critical
// section (CRITICAL_SECTION with InitializeCriticalSection, EnterCriticalSection,
// LeaveCriticalSection, DeleteCriticalSection, and section_held_by_this_thread,
// which answers for a deleted section too), the interlocked exchange and
// compare-and-exchange on a 32-bit value, ReadAcquire and WriteRelease, and a
// Sleep of milliseconds.
#ifndef ZUBCPRT_PLATFORM_SYNC_H
#define ZUBCPRT_PLATFORM_SYNC_H

#if defined(_WIN32)
#include "../windows/sync.h" // the system's own
#else
#include "../linux/sync.h" // a futex
#endif

#endif
