// SPDX-License-Identifier: BSL-1.0
// The system's critical sections, interlocked operations and sleep (kernel32.dll),
// under the names and signatures that the lock uses on every platform.
#ifndef ZUBCPRT_PLATFORM_WINDOWS_SYNC_H
#define ZUBCPRT_PLATFORM_WINDOWS_SYNC_H

#include "../../base/config.h"
#include "../internal/runtime.h"

namespace ZUBCPRT_NAMESPACE::platform {

// The system's recursive lock, 24 bytes; the system alone reads its fields. All
// zero bytes are its state before initialisation.
struct CRITICAL_SECTION {
    void* DebugInfo;
    long LockCount;
    long RecursionCount;
    void* OwningThread;
    void* LockSemaphore;
    unsigned long SpinCount;
};
static_assert(sizeof(CRITICAL_SECTION) == 24, "the system's CRITICAL_SECTION");

namespace kernel32 {
extern "C" {
__declspec(dllimport) void __stdcall InitializeCriticalSection(CRITICAL_SECTION* section);
__declspec(dllimport) void __stdcall EnterCriticalSection(CRITICAL_SECTION* section);
__declspec(dllimport) void __stdcall LeaveCriticalSection(CRITICAL_SECTION* section);
__declspec(dllimport) void __stdcall DeleteCriticalSection(CRITICAL_SECTION* section);
__declspec(dllimport) long __stdcall InterlockedExchange(volatile long* target, long value);
__declspec(dllimport) long __stdcall InterlockedCompareExchange(volatile long* target,
                                                                long exchange, long comparand);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}
} // namespace kernel32

inline void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept {
    kernel32::InitializeCriticalSection(section);
}
inline void EnterCriticalSection(CRITICAL_SECTION* section) noexcept {
    kernel32::EnterCriticalSection(section);
}
inline void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept {
    kernel32::LeaveCriticalSection(section);
}
inline void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept {
    kernel32::DeleteCriticalSection(section);
}

// The system deletes a section outright, whoever holds it: afterwards nobody does.
inline bool section_held_by_this_thread(const CRITICAL_SECTION*) noexcept { return false; }

// The lock state is an int32_t, the system's interlocked operand a long: both
// are the same 32 bits here.
static_assert(sizeof(long) == sizeof(std::int32_t), "a 32-bit long");

// Both return the value *target held before; both are full barriers.
inline std::int32_t InterlockedExchange(volatile std::int32_t* target,
                                        std::int32_t value) noexcept {
    return kernel32::InterlockedExchange(reinterpret_cast<volatile long*>(target), value);
}
// Stores exchange only when *target equals comparand.
inline std::int32_t InterlockedCompareExchange(volatile std::int32_t* target, std::int32_t exchange,
                                               std::int32_t comparand) noexcept {
    return kernel32::InterlockedCompareExchange(reinterpret_cast<volatile long*>(target), exchange,
                                                comparand);
}
// Plain loads and stores of aligned 32 bits, kept in order by the compiler.
inline std::int32_t ReadAcquire(const volatile std::int32_t* source) noexcept {
    return __atomic_load_n(source, __ATOMIC_ACQUIRE);
}
inline void WriteRelease(volatile std::int32_t* target, std::int32_t value) noexcept {
    __atomic_store_n(target, value, __ATOMIC_RELEASE);
}

inline void Sleep(unsigned int milliseconds) noexcept { kernel32::Sleep(milliseconds); }

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
