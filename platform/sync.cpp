#include "sync.h"

#include <ctime>

namespace zub::platform {

void InitializeCriticalSection(CRITICAL_SECTION* _Cs) noexcept {
    pthread_mutexattr_t _Attr;
    pthread_mutexattr_init(&_Attr);
    pthread_mutexattr_settype(&_Attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&_Cs->_Mutex, &_Attr);
    pthread_mutexattr_destroy(&_Attr);
}

void EnterCriticalSection(CRITICAL_SECTION* _Cs) noexcept { pthread_mutex_lock(&_Cs->_Mutex); }

void LeaveCriticalSection(CRITICAL_SECTION* _Cs) noexcept { pthread_mutex_unlock(&_Cs->_Mutex); }

void DeleteCriticalSection(CRITICAL_SECTION* _Cs) noexcept { pthread_mutex_destroy(&_Cs->_Mutex); }

void Sleep(unsigned int _Milliseconds) noexcept {
    timespec _Left = {static_cast<time_t>(_Milliseconds / 1000),
                      static_cast<long>(_Milliseconds % 1000) * 1000000L};
    while (nanosleep(&_Left, &_Left) != 0) {
    }
}

} // namespace zub::platform
