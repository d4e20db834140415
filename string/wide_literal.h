// SPDX-License-Identifier: BSL-1.0
// Wide texts from char16_t literals: u"h\u00e9llo"_w is a wstring.
//
// The wide string's unit is unsigned short, which neither char16_t nor wchar_t
// is (and wchar_t is 32 bits on Linux), so wstring(u"hi") and wstring(L"hi")
// do not compile, and reading a char16_t literal through an unsigned short
// pointer is undefined behaviour. The literal operator converts unit by unit,
// by value, as the conversion from the host's std::u16string does
// (zubcprt/std.h): one allocation for the whole text, and embedded null units
// kept.
//
// It is in ZUBCPRT_NAMESPACE::literals: zub::literals on Linux, std::literals
// for clients of ZUBCPRT.dll. The macro's spelling holds on both:
//
//     using namespace ZUBCPRT_NAMESPACE::literals; // or zub::, or std::
//     ZUBCPRT_NAMESPACE::wstring greeting = u"hello"_w;
//
// Inline: it lives in the client and calls the exported members alone.
#ifndef ZUBCPRT_STRING_WIDE_LITERAL_H
#define ZUBCPRT_STRING_WIDE_LITERAL_H

#include "../base/config.h"
#include "basic_string.h"

namespace ZUBCPRT_NAMESPACE {
namespace literals {

inline wstring operator""_w(const char16_t* text, decltype(sizeof 0) count) {
    wstring result;
    detail::assign_units(result, text, count);
    return result;
}

} // namespace literals
} // namespace ZUBCPRT_NAMESPACE

#endif
