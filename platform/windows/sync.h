// SPDX-License-Identifier: BSL-1.0
// The lock's section on Windows: the system's critical section, with its
// interlocked operations and sleep (kernel32.dll), under the library's own
// names (see ../internal/sync.h).
#ifndef ZUBCPRT_PLATFORM_WINDOWS_SYNC_H
#define ZUBCPRT_PLATFORM_WINDOWS_SYNC_H

#include "../../base/config.h"
#include "../internal/runtime.h"

namespace ZUBCPRT_NAMESPACE::platform {

// The system's CRITICAL_SECTION, 24 bytes; the system alone reads its fields.
// All zero bytes are its state before initialisation.
struct section {
    void* DebugInfo;
    long LockCount;
    long RecursionCount;
    void* OwningThread;
    void* LockSemaphore;
    unsigned long SpinCount;
};
static_assert(sizeof(section) == 24, "the system's CRITICAL_SECTION");

namespace kernel32 {
extern "C" {
__declspec(dllimport) void __stdcall InitializeCriticalSection(section* section);
__declspec(dllimport) void __stdcall EnterCriticalSection(section* section);
__declspec(dllimport) void __stdcall LeaveCriticalSection(section* section);
__declspec(dllimport) void __stdcall DeleteCriticalSection(section* section);
__declspec(dllimport) long __stdcall InterlockedExchange(volatile long* target, long value);
__declspec(dllimport) long __stdcall InterlockedCompareExchange(volatile long* target,
                                                                long exchange, long comparand);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
}
} // namespace kernel32

inline void set_up_section(section* section) noexcept {
    kernel32::InitializeCriticalSection(section);
}
inline void enter_section(section* section) noexcept { kernel32::EnterCriticalSection(section); }
inline void leave_section(section* section) noexcept { kernel32::LeaveCriticalSection(section); }
// The system deletes the section outright, whoever holds it.
inline void retire_section(section* section) noexcept { kernel32::DeleteCriticalSection(section); }
// Asked of a retired section alone, which the system has deleted: nobody holds it.
inline bool section_held_by_this_thread(const section*) noexcept { return false; }

// The lock state is an int32_t, the system's interlocked operand a long: both
// are the same 32 bits here.
static_assert(sizeof(long) == sizeof(std::int32_t), "a 32-bit long");

inline std::int32_t exchange(volatile std::int32_t* target, std::int32_t value) noexcept {
    return kernel32::InterlockedExchange(reinterpret_cast<volatile long*>(target), value);
}
inline std::int32_t compare_exchange(volatile std::int32_t* target, std::int32_t value,
                                     std::int32_t comparand) noexcept {
    return kernel32::InterlockedCompareExchange(reinterpret_cast<volatile long*>(target), value,
                                                comparand);
}

inline void sleep_for(unsigned int milliseconds) noexcept { kernel32::Sleep(milliseconds); }

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
