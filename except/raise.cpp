// _Xlen and _Xran: the only two ways a string operation fails.
#include "raise.h"

#include "stdexcept.h"

namespace zub {
namespace {

// The message is a string of its own, which the raised object then shares: when
// unwinding releases the local string, the object keeps the text alive alone.
template <class _Error, unsigned int _Size>
[[noreturn]] void _Raise(const char (&_Text)[_Size]) {
    string _Message;
    _Message.assign(_Text, _Size - 1);
    throw _Error(_Message);
}

} // namespace

void _Xlen() { _Raise<length_error>("string too long"); }

void _Xran() { _Raise<out_of_range>("invalid string position"); }

} // namespace zub
