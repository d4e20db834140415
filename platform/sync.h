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
    pthread_mutex_t _Mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* _Cs) noexcept;
void EnterCriticalSection(CRITICAL_SECTION* _Cs) noexcept;
void LeaveCriticalSection(CRITICAL_SECTION* _Cs) noexcept;
void DeleteCriticalSection(CRITICAL_SECTION* _Cs) noexcept;

// Both return the value *_Target held before; both are full barriers.
inline std::int32_t InterlockedExchange(volatile std::int32_t* _Target,
                                        std::int32_t _Value) noexcept {
    return __atomic_exchange_n(_Target, _Value, __ATOMIC_SEQ_CST);
}
// Stores _Exchange only when *_Dest equals _Comparand.
inline std::int32_t InterlockedCompareExchange(volatile std::int32_t* _Dest, std::int32_t _Exchange,
                                               std::int32_t _Comparand) noexcept {
    __atomic_compare_exchange_n(_Dest, &_Comparand, _Exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return _Comparand;
}
inline std::int32_t ReadAcquire(const volatile std::int32_t* _Source) noexcept {
    return __atomic_load_n(_Source, __ATOMIC_ACQUIRE);
}
inline void WriteRelease(volatile std::int32_t* _Dest, std::int32_t _Value) noexcept {
    __atomic_store_n(_Dest, _Value, __ATOMIC_RELEASE);
}

void Sleep(unsigned int _Milliseconds) noexcept;

} // namespace zub::platform

#endif
