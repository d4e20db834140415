#include "exit_list.h"

namespace zub {

constinit _Exit_list _Module_exit_list;

void _Exit_list::_Create() noexcept {
    _Entries = nullptr;
    _Count = 0;
    _Capacity = 0;
}

int _Exit_list::_Register(_Function _Fn) noexcept {
    if (_Count == _Capacity) {
        const std::size_t _Newcap = _Capacity == 0 ? 4 : 2 * _Capacity;
        void* const _Grown = _Resize(_Entries, _Newcap * sizeof(_Function));
        if (_Grown == nullptr)
            return -1;
        _Entries = static_cast<_Function*>(_Grown);
        _Capacity = _Newcap;
    }
    _Entries[_Count++] = _Fn;
    return 0;
}

void _Exit_list::_Run_and_discard() noexcept {
    // Count down on the member, so that a function registering another one while
    // the list runs cannot make an entry run twice.
    while (_Count != 0) {
        const _Function _Fn = _Entries[--_Count];
        if (_Fn != nullptr)
            _Fn();
    }
    std::free(_Entries);
    _Create();
}

int _Register_at_exit(_Exit_list::_Function _Fn) noexcept {
    return _Module_exit_list._Register(_Fn);
}

} // namespace zub
