// SPDX-License-Identifier: BSL-1.0
// Character traits: the elementary operations on the units of the two strings.
//
// char_traits<char> works on signed 8-bit units with an `int` that can also hold
// end-of-file (-1). char_traits<unsigned short> works on 16-bit units whose integer
// type is the unit itself, so its end-of-file value 0xFFFF is also a valid unit.
// Counts are numbers of units. Every member is compiled into the library.
#ifndef ZUBCPRT_STRING_CHAR_TRAITS_H
#define ZUBCPRT_STRING_CHAR_TRAITS_H

#include "../base/config.h"

namespace ZUBCPRT_NAMESPACE {

template <class CharT>
struct char_traits;

template <>
struct ZUBCPRT_API char_traits<char> {
    typedef char char_type;
    typedef int int_type;

    char_traits() = default;
    char_traits(const char_traits&) = default;
    // Copies the one byte the object occupies and returns this object.
    char_traits& operator=(const char_traits& other);

    static void assign(char_type& dst, const char_type& ch);
    // Stores ch into the n units from ptr; returns ptr.
    static char_type* assign(char_type* ptr, unsigned int n, const char_type& ch);
    static bool eq(const char_type& left, const char_type& right);
    // Signed order: the byte 0x80 is less than 'A'.
    static bool lt(const char_type& left, const char_type& right);
    // memcmp's result, unchanged: bytes ordered as unsigned; 0 when n is 0.
    static int compare(const char_type* left, const char_type* right, unsigned int n);
    static unsigned int length(const char_type* ptr);
    // The ranges must not overlap; returns dst.
    static char_type* copy(char_type* dst, const char_type* src, unsigned int n);
    // First of the n units from ptr equal to ch, or null (always null for n == 0).
    static const char_type* find(const char_type* ptr, unsigned int n, const char_type& ch);
    // Overlap-safe copy; returns dst.
    static char_type* move(char_type* dst, const char_type* src, unsigned int n);
    static char_type to_char_type(const int_type& value);
    // Zero-extends: the byte 0xFF gives 255, never eof().
    static int_type to_int_type(const char_type& ch);
    static bool eq_int_type(const int_type& left, const int_type& right);
    static int_type eof();
    static int_type not_eof(const int_type& value);
};

template <>
struct ZUBCPRT_API char_traits<unsigned short> {
    typedef unsigned short char_type;
    typedef unsigned short int_type;

    char_traits() = default;
    char_traits(const char_traits&) = default;
    // Copies the one byte the object occupies and returns this object.
    char_traits& operator=(const char_traits& other);

    static void assign(char_type& dst, const char_type& ch);
    // Stores ch into the n units from ptr; returns ptr.
    static char_type* assign(char_type* ptr, unsigned int n, const char_type& ch);
    static bool eq(const char_type& left, const char_type& right);
    static bool lt(const char_type& left, const char_type& right);
    // Exactly -1, 0 or +1, units ordered as unsigned 16-bit numbers.
    static int compare(const char_type* left, const char_type* right, unsigned int n);
    // Number of 16-bit units before the first 0 unit.
    static unsigned int length(const char_type* ptr);
    // The ranges must not overlap; returns dst.
    static char_type* copy(char_type* dst, const char_type* src, unsigned int n);
    // First of the n units from ptr equal to ch, or null (always null for n == 0).
    static const char_type* find(const char_type* ptr, unsigned int n, const char_type& ch);
    // Overlap-safe copy; returns dst.
    static char_type* move(char_type* dst, const char_type* src, unsigned int n);
    static char_type to_char_type(const int_type& value);
    // The unit unchanged: to_int_type(0xFFFF) equals eof().
    static int_type to_int_type(const char_type& ch);
    static bool eq_int_type(const int_type& left, const int_type& right);
    static int_type eof();
    static int_type not_eof(const int_type& value);
};

} // namespace ZUBCPRT_NAMESPACE

#endif
