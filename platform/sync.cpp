#include "sync.h"

#include <ctime>

namespace ZUBCPRT_NAMESPACE::platform {

namespace {

void destroy_once(CRITICAL_SECTION* section) noexcept {
    bool expected = false;
    if (__atomic_compare_exchange_n(&section->destroyed, &expected, true, false, __ATOMIC_ACQ_REL,
                                    __ATOMIC_RELAXED))
        pthread_mutex_destroy(&section->mutex);
}

} // namespace

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    section->owner = pthread_t();
    section->depth = 0;
    section->users = 0;
    section->delete_pending = false;
    section->destroyed = false;
}

void EnterCriticalSection(CRITICAL_SECTION* section) noexcept {
    // Counted before the wait, so a deletion meanwhile leaves the mutex alive.
    __atomic_add_fetch(&section->users, 1, __ATOMIC_ACQ_REL);
    pthread_mutex_lock(&section->mutex);
    __atomic_store_n(&section->owner, pthread_self(), __ATOMIC_RELAXED);
    __atomic_store_n(&section->depth, section->depth + 1, __ATOMIC_RELAXED);
}

void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept {
    const unsigned int depth = section->depth - 1;
    __atomic_store_n(&section->depth, depth, __ATOMIC_RELAXED);
    // The owner forgets itself as it leaves, so its own stale name can never be
    // read back while another thread holds the section.
    if (depth == 0)
        __atomic_store_n(&section->owner, pthread_t(), __ATOMIC_RELAXED);
    pthread_mutex_unlock(&section->mutex);
    if (__atomic_sub_fetch(&section->users, 1, __ATOMIC_ACQ_REL) == 0 &&
        __atomic_load_n(&section->delete_pending, __ATOMIC_ACQUIRE))
        destroy_once(section);
}

void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept {
    __atomic_store_n(&section->delete_pending, true, __ATOMIC_RELEASE);
    if (__atomic_load_n(&section->users, __ATOMIC_ACQUIRE) == 0)
        destroy_once(section);
}

bool section_held_by_this_thread(const CRITICAL_SECTION* section) noexcept {
    // Only this thread names itself owner, and it clears the name before the
    // section can pass on, so a stale reading never says yes wrongly.
    return __atomic_load_n(&section->depth, __ATOMIC_RELAXED) != 0 &&
           pthread_equal(__atomic_load_n(&section->owner, __ATOMIC_RELAXED), pthread_self()) != 0;
}

void Sleep(unsigned int milliseconds) noexcept {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

} // namespace ZUBCPRT_NAMESPACE::platform
