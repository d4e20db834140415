// SPDX-License-Identifier: BSL-1.0
// Element access, iterators, copy and substr.
//
// Every writable form freezes the block before it answers, and answers from the
// text as it stands after freezing (a shared string has just moved to a copy of
// its own). The read-only forms never touch the share count.
#ifndef ZUBCPRT_STRING_ACCESS_TCC
#define ZUBCPRT_STRING_ACCESS_TCC

#include "../basic_string.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::iterator basic_string<CharT, Traits, Alloc>::begin() {
    _Freeze();
    return _Text;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_iterator
basic_string<CharT, Traits, Alloc>::begin() const {
    return _Text;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::iterator basic_string<CharT, Traits, Alloc>::end() {
    _Freeze();
    return _Psum(_Text, _Length);
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_iterator
basic_string<CharT, Traits, Alloc>::end() const {
    return _Psum(_Text, _Length);
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::reverse_iterator
basic_string<CharT, Traits, Alloc>::rbegin() {
    return reverse_iterator(end());
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_reverse_iterator
basic_string<CharT, Traits, Alloc>::rbegin() const {
    return const_reverse_iterator(end());
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::reverse_iterator
basic_string<CharT, Traits, Alloc>::rend() {
    return reverse_iterator(begin());
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_reverse_iterator
basic_string<CharT, Traits, Alloc>::rend() const {
    return const_reverse_iterator(begin());
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::reference
basic_string<CharT, Traits, Alloc>::at(size_type pos) {
    // A refused position must leave the string as it was: check, then freeze.
    if (_Length <= pos)
        _Xran();
    _Freeze();
    return _Text[pos];
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_reference
basic_string<CharT, Traits, Alloc>::at(size_type pos) const {
    if (_Length <= pos)
        _Xran();
    return _Text[pos];
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::reference
basic_string<CharT, Traits, Alloc>::operator[](size_type pos) {
    // Nothing of the block is handed out here, so nothing is frozen. Writing
    // through this reference is outside the contract: the unit is read-only.
    if (_Text == nullptr || _Length < pos)
        return const_cast<CharT&>(*_Nullstr());
    _Freeze();
    return _Text[pos];
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_reference
basic_string<CharT, Traits, Alloc>::operator[](size_type pos) const {
    // Beyond the length too, so that no position reads outside the block.
    if (_Text == nullptr || _Length < pos)
        return *_Nullstr();
    return _Text[pos];
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::copy(CharT* ptr, size_type n, size_type pos) const {
    if (_Length < pos)
        _Xran();
    if (_Length - pos < n)
        n = _Length - pos;
    if (n != 0)
        Traits::copy(ptr, _Text + pos, n);
    return n;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc> basic_string<CharT, Traits, Alloc>::substr(size_type pos,
                                                                              size_type n) const {
    // Through the sharing assignment: the whole of an unfrozen string is shared.
    basic_string part(_Alloc);
    part.assign(*this, pos, n);
    return part;
}

} // namespace ZUBCPRT_NAMESPACE

#endif
