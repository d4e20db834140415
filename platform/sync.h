// Critical sections, atomic operations on a 32-bit value, and the millisecond
// sleep, under the names and with the behaviour that the lock expects. The
// Windows module has the system's own (windows/sync.h); elsewhere they are built
// here on POSIX threads.
#ifndef ZUBCPRT_PLATFORM_SYNC_H
#define ZUBCPRT_PLATFORM_SYNC_H

#include "../module/config.h"

#if defined(_WIN32)
#include "windows/sync.h"
#else

#include <pthread.h>

#include <cstdint>

namespace ZUBCPRT_NAMESPACE::platform {

// A recursive mutex: the holder may enter again and leaves once per entry.
// All-zero bytes are its state before initialisation.
//
// Deleting a section that a thread holds, or waits for, would destroy a locked
// mutex (undefined for POSIX mutexes) and strand the waiters. Deletion is
// therefore deferred while any thread is inside: the last one to leave destroys
// the mutex. `users` counts the entries under way or held.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    pthread_t owner;     // valid while depth is above 0
    unsigned int depth;  // the owner's entries, changed by the owner only
    unsigned int users;  // entries begun and not yet left, all threads
    bool delete_pending; // deleted while in use: the last user destroys it
    bool destroyed;
};

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept;
void EnterCriticalSection(CRITICAL_SECTION* section) noexcept;
void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept;
void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept;

// Whether the calling thread holds the section. Also answers, truthfully, for a
// section deleted while this thread held it, which then lives until it is left.
bool section_held_by_this_thread(const CRITICAL_SECTION* section) noexcept;

// Both return the value *target held before; both are full barriers.
inline std::int32_t InterlockedExchange(volatile std::int32_t* target,
                                        std::int32_t value) noexcept {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Stores exchange only when *target equals comparand.
inline std::int32_t InterlockedCompareExchange(volatile std::int32_t* target, std::int32_t exchange,
                                               std::int32_t comparand) noexcept {
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}
inline std::int32_t ReadAcquire(const volatile std::int32_t* source) noexcept {
    return __atomic_load_n(source, __ATOMIC_ACQUIRE);
}
inline void WriteRelease(volatile std::int32_t* target, std::int32_t value) noexcept {
    __atomic_store_n(target, value, __ATOMIC_RELEASE);
}

void Sleep(unsigned int milliseconds) noexcept;

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
#endif
