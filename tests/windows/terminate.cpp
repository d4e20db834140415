// SPDX-License-Identifier: BSL-1.0
// The end of a noexcept function that an exception tries to leave, which the
// compiler's code calls: here it ends the case.
#include <pel.h>

// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name
extern "C" [[noreturn]] void __std_terminate() { pel_terminate(); }
