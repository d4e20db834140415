// SPDX-License-Identifier: BSL-1.0
// Wide texts from char16_t literals: u"h\u00e9llo"_w is a wstring.
//
// The wide string's unit is unsigned short, which neither char16_t nor wchar_t
// is (and wchar_t is 32 bits on Linux), so wstring(u"hi") and wstring(L"hi")
// do not compile, and reading a char16_t literal through an unsigned short
// pointer is undefined behaviour. The literal operator converts unit by unit,
// by value, through a small buffer, and appends a piece at a time: one
// allocation for the whole text, and embedded null units kept.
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
    // No literal comes near max_size() units, so the count fits a size_type.
    const wstring::size_type length = static_cast<wstring::size_type>(count);
    wstring result;
    result.reserve(length);
    unsigned short piece[64];
    for (wstring::size_type done = 0; done != length;) {
        const wstring::size_type rest = length - done;
        const wstring::size_type n = rest < 64u ? rest : 64u;
        for (wstring::size_type i = 0; i != n; ++i) {
            piece[i] = static_cast<unsigned short>(text[done + i]);
        }
        result.append(piece, n);
        done += n;
    }
    return result;
}

} // namespace literals
} // namespace ZUBCPRT_NAMESPACE

#endif
