// SPDX-License-Identifier: BSL-1.0
// The character traits. They are compiled in the strings' own translation unit,
// so that the small ones (a unit stored, a block copied) are inlined into the
// string members instead of being called out of line.
#ifndef ZUBCPRT_STRING_CHAR_TRAITS_TCC
#define ZUBCPRT_STRING_CHAR_TRAITS_TCC

#include "../../platform/internal/runtime.h"
#include "../char_traits.h"
#include "wide_scan.h"

namespace ZUBCPRT_NAMESPACE {

// The C block routines may not be handed null pointers, not even with a count
// of 0, so every routine answers a zero count before calling one.

char_traits<char>& char_traits<char>::operator=(const char_traits&) { return *this; }

void char_traits<char>::assign(char_type& dst, const char_type& ch) { dst = ch; }

char* char_traits<char>::assign(char_type* ptr, unsigned int n, const char_type& ch) {
    return n == 0 ? ptr : static_cast<char*>(std::memset(ptr, ch, n));
}

bool char_traits<char>::eq(const char_type& left, const char_type& right) { return left == right; }

bool char_traits<char>::lt(const char_type& left, const char_type& right) {
    return static_cast<signed char>(left) < static_cast<signed char>(right);
}

int char_traits<char>::compare(const char_type* left, const char_type* right, unsigned int n) {
    return n == 0 ? 0 : std::memcmp(left, right, n);
}

unsigned int char_traits<char>::length(const char_type* ptr) {
    return static_cast<unsigned int>(std::strlen(ptr));
}

char* char_traits<char>::copy(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char*>(std::memcpy(dst, src, n));
}

const char* char_traits<char>::find(const char_type* ptr, unsigned int n, const char_type& ch) {
    return n == 0 ? nullptr : static_cast<const char*>(std::memchr(ptr, ch, n));
}

char* char_traits<char>::move(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char*>(std::memmove(dst, src, n));
}

char char_traits<char>::to_char_type(const int_type& value) { return static_cast<char>(value); }

int char_traits<char>::to_int_type(const char_type& ch) { return static_cast<unsigned char>(ch); }

bool char_traits<char>::eq_int_type(const int_type& left, const int_type& right) {
    return left == right;
}

int char_traits<char>::eof() { return -1; }

int char_traits<char>::not_eof(const int_type& value) { return value == eof() ? 0 : value; }

// The wide routines work on 16-bit units themselves: the host's wide character
// is 32 bits, so its wcs and wmem routines do not apply. Copies and moves, whose
// result cannot differ, hand whole byte blocks to the C block routines; the
// scans are the library's own (wide_scan.h).

typedef char_traits<unsigned short> wide_traits;

wide_traits& wide_traits::operator=(const char_traits&) { return *this; }

void wide_traits::assign(char_type& dst, const char_type& ch) { dst = ch; }

unsigned short* wide_traits::assign(char_type* ptr, unsigned int n, const char_type& ch) {
    detail::fill_units(ptr, n, ch);
    return ptr;
}

bool wide_traits::eq(const char_type& left, const char_type& right) { return left == right; }

bool wide_traits::lt(const char_type& left, const char_type& right) { return left < right; }

int wide_traits::compare(const char_type* left, const char_type* right, unsigned int n) {
    return detail::compare_units(left, right, n);
}

unsigned int wide_traits::length(const char_type* ptr) { return detail::length_units(ptr); }

unsigned short* wide_traits::copy(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char_type*>(std::memcpy(dst, src, n * sizeof(char_type)));
}

const unsigned short* wide_traits::find(const char_type* ptr, unsigned int n, const char_type& ch) {
    return detail::find_units(ptr, n, ch);
}

unsigned short* wide_traits::move(char_type* dst, const char_type* src, unsigned int n) {
    // The unit move copies backwards exactly when the destination starts inside
    // the source; memmove chooses the same direction, so the result is the same.
    return n == 0 ? dst : static_cast<char_type*>(std::memmove(dst, src, n * sizeof(char_type)));
}

unsigned short wide_traits::to_char_type(const int_type& value) { return value; }

unsigned short wide_traits::to_int_type(const char_type& ch) { return ch; }

bool wide_traits::eq_int_type(const int_type& left, const int_type& right) { return left == right; }

unsigned short wide_traits::eof() { return 0xFFFF; }

unsigned short wide_traits::not_eof(const int_type& value) { return value == eof() ? 0 : value; }

} // namespace ZUBCPRT_NAMESPACE

#endif
