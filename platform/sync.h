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
// mutex (undefined for POSIX mutexes) and strand the waiters. A section deleted
// while in use therefore stays a working mutex for good (destroying a mutex
// frees nothing on this platform): its holders leave it as usual, which lets
// the waiters through. Only the contended path counts its waiters, so an
// uncontended entry costs what the mutex costs.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
    std::uintptr_t owner; // the holder's thread pointer, while depth is above 0
    unsigned int depth;   // the holder's entries, changed by the holder only
    unsigned int waiters; // threads about to block on the mutex
    bool deleted;         // no thread starts to wait any more
    bool destroyed;       // the mutex was destroyed: it was idle when deleted
};

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept;
void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept;

// The calling thread's identity, as one register read: its thread pointer.
inline std::uintptr_t this_thread() noexcept {
    return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
}

// Whether the calling thread holds the section; for a section deleted while in
// use too, which lives on.
inline bool section_held_by_this_thread(const CRITICAL_SECTION* section) noexcept {
    // Only this thread names itself holder, and it clears the name before the
    // section can pass on, so a stale reading never says yes wrongly.
    return __atomic_load_n(&section->owner, __ATOMIC_RELAXED) == this_thread();
}

// Inline: a guard costs what the mutex costs.
inline void EnterCriticalSection(CRITICAL_SECTION* section) noexcept {
    if (pthread_mutex_trylock(&section->mutex) != 0) {
        // Announce the wait, then look: either the deletion sees this waiter and
        // keeps the mutex, or this thread sees the deletion and enters nothing
        // (its guard then finds the section not held, as after teardown).
        __atomic_add_fetch(&section->waiters, 1, __ATOMIC_SEQ_CST);
        if (__atomic_load_n(&section->deleted, __ATOMIC_SEQ_CST)) {
            __atomic_sub_fetch(&section->waiters, 1, __ATOMIC_SEQ_CST);
            return;
        }
        pthread_mutex_lock(&section->mutex);
        __atomic_sub_fetch(&section->waiters, 1, __ATOMIC_SEQ_CST);
    }
    __atomic_store_n(&section->owner, this_thread(), __ATOMIC_RELAXED);
    ++section->depth;
}

inline void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept {
    // The holder forgets itself as it leaves, so its own stale name can never be
    // read back while another thread holds the section.
    if (--section->depth == 0)
        __atomic_store_n(&section->owner, std::uintptr_t(0), __ATOMIC_RELAXED);
    pthread_mutex_unlock(&section->mutex);
}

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
