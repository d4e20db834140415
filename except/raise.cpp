// SPDX-License-Identifier: BSL-1.0
// _Xlen and _Xran: the only two ways a string operation fails.
#include "raise.h"

#include "stdexcept.h"

namespace ZUBCPRT_NAMESPACE {
namespace {

// The message is a string of its own, which the raised object then shares: when
// unwinding releases the local string, the object keeps the text alive alone.
template <class Error, unsigned int Size>
[[noreturn]] void raise_error(const char (&text)[Size]) {
    string message;
    message.assign(text, Size - 1);
    throw Error(message);
}

} // namespace

void _Xlen() { raise_error<length_error>("string too long"); }

void _Xran() { raise_error<out_of_range>("invalid string position"); }

} // namespace ZUBCPRT_NAMESPACE
