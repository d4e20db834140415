// Character traits: the elementary operations on the units of the two strings.
//
// char_traits<char> works on signed 8-bit units with an `int` that can also hold
// end-of-file (-1). char_traits<unsigned short> works on 16-bit units whose integer
// type is the unit itself, so its end-of-file value 0xFFFF is also a valid unit.
// Counts are numbers of units. Every member is compiled into the library.
#ifndef ZUBCPRT_STRING_CHAR_TRAITS_H
#define ZUBCPRT_STRING_CHAR_TRAITS_H

#include "../module/config.h"

namespace zub {

template <class _E>
struct char_traits;

template <>
struct ZUBCPRT_API char_traits<char> {
    typedef char char_type;
    typedef int int_type;

    char_traits() = default;
    char_traits(const char_traits&) = default;
    // Copies the one byte the object occupies and returns this object.
    char_traits& operator=(const char_traits& _X);

    static void assign(char_type& _X, const char_type& _Y);
    // Stores _C into the _N units from _P; returns _P.
    static char_type* assign(char_type* _P, unsigned int _N, const char_type& _C);
    static bool eq(const char_type& _X, const char_type& _Y);
    // Signed order: the byte 0x80 is less than 'A'.
    static bool lt(const char_type& _X, const char_type& _Y);
    // memcmp's result, unchanged: bytes ordered as unsigned; 0 when _N is 0.
    static int compare(const char_type* _P, const char_type* _Q, unsigned int _N);
    static unsigned int length(const char_type* _P);
    // The ranges must not overlap; returns _D.
    static char_type* copy(char_type* _D, const char_type* _S, unsigned int _N);
    // First of the _N units from _P equal to _C, or null (always null for _N == 0).
    static const char_type* find(const char_type* _P, unsigned int _N, const char_type& _C);
    // Overlap-safe copy; returns _D.
    static char_type* move(char_type* _D, const char_type* _S, unsigned int _N);
    static char_type to_char_type(const int_type& _I);
    // Zero-extends: the byte 0xFF gives 255, never eof().
    static int_type to_int_type(const char_type& _C);
    static bool eq_int_type(const int_type& _X, const int_type& _Y);
    static int_type eof();
    static int_type not_eof(const int_type& _I);
};

template <>
struct ZUBCPRT_API char_traits<unsigned short> {
    typedef unsigned short char_type;
    typedef unsigned short int_type;

    char_traits() = default;
    char_traits(const char_traits&) = default;
    // Copies the one byte the object occupies and returns this object.
    char_traits& operator=(const char_traits& _X);

    static void assign(char_type& _X, const char_type& _Y);
    // Stores _C into the _N units from _P; returns _P.
    static char_type* assign(char_type* _P, unsigned int _N, const char_type& _C);
    static bool eq(const char_type& _X, const char_type& _Y);
    static bool lt(const char_type& _X, const char_type& _Y);
    // Exactly -1, 0 or +1, units ordered as unsigned 16-bit numbers.
    static int compare(const char_type* _P, const char_type* _Q, unsigned int _N);
    // Number of 16-bit units before the first 0 unit.
    static unsigned int length(const char_type* _P);
    // The ranges must not overlap; returns _D.
    static char_type* copy(char_type* _D, const char_type* _S, unsigned int _N);
    // First of the _N units from _P equal to _C, or null (always null for _N == 0).
    static const char_type* find(const char_type* _P, unsigned int _N, const char_type& _C);
    // Overlap-safe copy; returns _D.
    static char_type* move(char_type* _D, const char_type* _S, unsigned int _N);
    static char_type to_char_type(const int_type& _I);
    // The unit unchanged: to_int_type(0xFFFF) equals eof().
    static int_type to_int_type(const char_type& _C);
    static bool eq_int_type(const int_type& _X, const int_type& _Y);
    static int_type eof();
    static int_type not_eof(const int_type& _I);
};

} // namespace zub

#endif
