// Critical sections, atomic operations on a 32-bit value, and the millisecond
// sleep, under the names and with the behaviour that the lock expects.
#ifndef ZUBCPRT_PLATFORM_SYNC_H
#define ZUBCPRT_PLATFORM_SYNC_H

#include <pthread.h>

#include <cstdint>

namespace zub::platform {

// A recursive mutex: the holder may enter again and leaves once per entry.
// All-zero bytes are its state before initialisation.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept;
void EnterCriticalSection(CRITICAL_SECTION* section) noexcept;
void LeaveCriticalSection(CRITICAL_SECTION* section) noexcept;
void DeleteCriticalSection(CRITICAL_SECTION* section) noexcept;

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

} // namespace zub::platform

#endif
