// SPDX-License-Identifier: BSL-1.0
// The end of a noexcept function that an exception tries to leave, which the
// compiler's code calls and the C runtime would otherwise give the module.

// Nothing can be unwound any further: stop the process where it stands.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name
extern "C" [[noreturn]] void __std_terminate() { __builtin_trap(); }
