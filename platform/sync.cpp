/*
 * Sets up and retires the recursive mutex behind a section, destroying it only if deletion finds
 * it neither held nor waited for, and provides a millisecond sleep.
 */
#include "sync.h"

#include <ctime>

namespace ZUBCPRT_NAMESPACE::platform {

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->owner = 0;
    section->depth = 0;
    section->waiters = 0;
    section->deleted = false;
    section->destroyed = false;
}

void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept {
    __atomic_store_n(&section->deleted, true, __ATOMIC_SEQ_CST);
    // The mutex is recursive, so trylock would succeed for a thread already holding it; the owner
    // test catches that case first.
    if (section_held_by_this_thread(section) || pthread_mutex_trylock(&section->mutex) != 0)
        return; // held: it lives on
    const bool idle = __atomic_load_n(&section->waiters, __ATOMIC_SEQ_CST) == 0;
    pthread_mutex_unlock(&section->mutex);
    if (idle) {
        pthread_mutex_destroy(&section->mutex);
        section->destroyed = true;
    }
}

void Sleep(unsigned int milliseconds) noexcept {
    // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanoseconds below the full second that
    // nanosleep rejects.
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early with the unslept time in left, so the next pass sleeps only
    // the remainder.
    while (nanosleep(&left, &left) != 0) {
    }
}

} // namespace ZUBCPRT_NAMESPACE::platform
