// SPDX-License-Identifier: BSL-1.0
// Comparison, the relational operators and concatenation.
//
// Every comparison ends in the counted compare, and every relational operator
// looks only at the sign of a compare, so the narrow string (memcmp's value)
// and the wide string (exactly -1, 0, +1) order alike.
#ifndef ZUBCPRT_STRING_COMPARE_TCC
#define ZUBCPRT_STRING_COMPARE_TCC

#include "../basic_string.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(const basic_string& str) const {
    return compare(0, _Length, str.c_str(), str._Length);
}

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(size_type pos, size_type n,
                                                const basic_string& str) const {
    return compare(pos, n, str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(size_type pos, size_type n, const basic_string& str,
                                                size_type spos, size_type sn) const {
    // The argument's position is checked before this string's.
    if (spos > str._Length)
        _Xran();
    if (str._Length - spos < sn)
        sn = str._Length - spos;
    return compare(pos, n, str.c_str() + spos, sn);
}

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(const CharT* ptr) const {
    return compare(0, _Length, ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(size_type pos, size_type n,
                                                const CharT* ptr) const {
    return compare(pos, n, ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
int basic_string<CharT, Traits, Alloc>::compare(size_type pos, size_type n, const CharT* ptr,
                                                size_type sn) const {
    if (pos > _Length)
        _Xran();
    if (_Length - pos < n)
        n = _Length - pos;
    // One traits compare over the common length, whose value (memcmp's, for the
    // narrow string) is the answer when it is not 0; without storage the count
    // is 0 and no text is passed.
    const int order = Traits::compare(_Psum(_Text, pos), ptr, n < sn ? n : sn);
    if (order != 0)
        return order;
    // Equal over the common length: a proper prefix orders first.
    return n < sn ? -1 : n == sn ? 0 : +1;
}

// The relational operators. == and < decide through compare, run on the
// string operand; the others are built from them.

template <class CharT, class Traits, class Alloc>
bool operator==(const basic_string<CharT, Traits, Alloc>& lhs,
                const basic_string<CharT, Traits, Alloc>& rhs) {
    return lhs.compare(rhs) == 0;
}

template <class CharT, class Traits, class Alloc>
bool operator==(const CharT* lhs, const basic_string<CharT, Traits, Alloc>& rhs) {
    return rhs.compare(lhs) == 0;
}

template <class CharT, class Traits, class Alloc>
bool operator==(const basic_string<CharT, Traits, Alloc>& lhs, const CharT* rhs) {
    return lhs.compare(rhs) == 0;
}

template <class CharT, class Traits, class Alloc>
bool operator<(const basic_string<CharT, Traits, Alloc>& lhs,
               const basic_string<CharT, Traits, Alloc>& rhs) {
    return lhs.compare(rhs) < 0;
}

template <class CharT, class Traits, class Alloc>
bool operator<(const CharT* lhs, const basic_string<CharT, Traits, Alloc>& rhs) {
    return rhs.compare(lhs) > 0;
}

template <class CharT, class Traits, class Alloc>
bool operator<(const basic_string<CharT, Traits, Alloc>& lhs, const CharT* rhs) {
    return lhs.compare(rhs) < 0;
}

// An operator written the same way in its three forms.
#define ZUBCPRT_STRING_DERIVED_RELATION(op, result)                                                \
    template <class CharT, class Traits, class Alloc>                                              \
    bool operator op(const basic_string<CharT, Traits, Alloc>& lhs,                                \
                     const basic_string<CharT, Traits, Alloc>& rhs) {                              \
        return result;                                                                             \
    }                                                                                              \
    template <class CharT, class Traits, class Alloc>                                              \
    bool operator op(const CharT* lhs, const basic_string<CharT, Traits, Alloc>& rhs) {            \
        return result;                                                                             \
    }                                                                                              \
    template <class CharT, class Traits, class Alloc>                                              \
    bool operator op(const basic_string<CharT, Traits, Alloc>& lhs, const CharT* rhs) {            \
        return result;                                                                             \
    }
ZUBCPRT_STRING_DERIVED_RELATION(!=, !(lhs == rhs))
ZUBCPRT_STRING_DERIVED_RELATION(>, rhs < lhs)
ZUBCPRT_STRING_DERIVED_RELATION(<=, !(rhs < lhs))
ZUBCPRT_STRING_DERIVED_RELATION(>=, !(lhs < rhs))
#undef ZUBCPRT_STRING_DERIVED_RELATION

// Concatenation builds one temporary from the left operand (sharing a left
// string's block), appends the right operand to it (the append unshares
// first, so the left operand never changes), and returns a copy of the
// temporary: append returns a reference, so the result is made by the sharing
// copy, which takes over the temporary's block instead of copying its units.
// The temporary dies after that, also when the append raises.

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> operator+(const basic_string<CharT, Traits, Alloc>& lhs,
                                             const basic_string<CharT, Traits, Alloc>& rhs) {
    return basic_string<CharT, Traits, Alloc>(lhs).append(rhs, 0,
                                                          basic_string<CharT, Traits, Alloc>::npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> operator+(const CharT* lhs,
                                             const basic_string<CharT, Traits, Alloc>& rhs) {
    return basic_string<CharT, Traits, Alloc>(lhs).append(rhs, 0,
                                                          basic_string<CharT, Traits, Alloc>::npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> operator+(const CharT lhs,
                                             const basic_string<CharT, Traits, Alloc>& rhs) {
    return basic_string<CharT, Traits, Alloc>(1, lhs).append(
        rhs, 0, basic_string<CharT, Traits, Alloc>::npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> operator+(const basic_string<CharT, Traits, Alloc>& lhs,
                                             const CharT* rhs) {
    return basic_string<CharT, Traits, Alloc>(lhs).append(rhs, Traits::length(rhs));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> operator+(const basic_string<CharT, Traits, Alloc>& lhs,
                                             const CharT rhs) {
    return basic_string<CharT, Traits, Alloc>(lhs).append(1, rhs);
}

} // namespace ZUBCPRT_NAMESPACE

#endif
