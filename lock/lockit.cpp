#include "lockit.h"

#include <cstdint>

#include "../module/exit_list.h"
#include "../platform/sync.h"

namespace zub {
namespace {

// The lock state only ever moves forwards through these values.
enum _Lock_state : std::int32_t {
    _Uninitialised = 0,
    _Initialising = 1, // one thread is setting up the section
    _Ready = 2,        // the section exists; guards lock it
    _Torn_down = 3,    // the exit list has run; final
};

constinit volatile std::int32_t _State = _Uninitialised;
// Valid only while _State reads _Ready; zero bytes until then.
constinit platform::CRITICAL_SECTION _Section = {};

void _Teardown() noexcept {
    // One exchange: the state is final from here on, and the section is deleted
    // only if it was ever made.
    if (platform::InterlockedExchange(&_State, _Torn_down) == _Ready)
        platform::DeleteCriticalSection(&_Section);
}

} // namespace

_Lockit::_Lockit() noexcept {
    std::int32_t _Found = platform::ReadAcquire(&_State);
    if (_Found == _Uninitialised) {
        // The claim moves only 0 to 1: a destructor elsewhere decides from the state
        // alone whether to leave, so a ready state must never read initialising again.
        _Found = platform::InterlockedCompareExchange(&_State, _Initialising, _Uninitialised);
        if (_Found == _Uninitialised) {
            platform::InitializeCriticalSection(&_Section);
            // Unregistered, the lock still works; the section is then never deleted.
            (void)_Register_at_exit(&_Teardown);
            // Release: whoever reads ready must see the initialised section.
            platform::WriteRelease(&_State, _Ready);
            _Found = _Ready;
        }
    }
    if (_Found != _Ready) {
        while ((_Found = platform::ReadAcquire(&_State)) == _Initialising)
            platform::Sleep(1);
        if (_Found != _Ready)
            return; // torn down: nothing left to hold
    }
    platform::EnterCriticalSection(&_Section);
}

_Lockit::~_Lockit() noexcept {
    // After teardown the section no longer exists, even for a guard that entered it.
    if (platform::ReadAcquire(&_State) == _Ready)
        platform::LeaveCriticalSection(&_Section);
}

_Lockit& _Lockit::operator=(const _Lockit&) noexcept { return *this; }

} // namespace zub
