// SPDX-License-Identifier: BSL-1.0
// The remaining constructors and assignments, and size and capacity.
//
// Each is a short composition of the storage members and of the editing workers;
// what the composition settles is which rule applies: whole-value assignments
// trim a large block, the range forms freeze and never trim, resize and reserve
// keep what they can.
#ifndef ZUBCPRT_STRING_CONSTRUCT_TCC
#define ZUBCPRT_STRING_CONSTRUCT_TCC

#include "../basic_string.h"
#include "block.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {

// Constructors: the allocator first, then no storage, then one assignment. A
// constructor that raises leaves nothing behind: every assignment raises before
// it takes a block.

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const basic_string& str, size_type pos,
                                                 size_type n, const Alloc& al)
    : _Alloc(al) {
    _Tidy(false);
    assign(str, pos, n);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const CharT* ptr, size_type n, const Alloc& al)
    : _Alloc(al) {
    _Tidy(false);
    assign(ptr, n);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(size_type n, CharT ch, const Alloc& al)
    : _Alloc(al) {
    _Tidy(false);
    assign(n, ch);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const CharT* first, const CharT* last,
                                                 const Alloc& al)
    : _Alloc(al) {
    _Tidy(false);
    assign(first, last);
}

// Assignments

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::operator=(const CharT* ptr) {
    return assign(ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::operator=(CharT ch) {
    return assign(1, ch);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::assign(const CharT* ptr) {
    return assign(ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::assign(size_type n,
                                                                               CharT ch) {
    if (n == npos)
        _Xlen();
    // A whole new value: trimmed like the other whole-value assignments.
    if (_Grow(n, true)) {
        Traits::assign(_Text, n, ch);
        _Eos(n);
    }
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::assign(const CharT* first,
                                                                               const CharT* last) {
    // Frozen first, so that begin() and end() below name the block the replace
    // works in; the replace freezes again after any reallocation.
    _Freeze();
    return replace(begin(), end(), first, last);
}

// Size and capacity

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::resize(size_type n, CharT ch) {
    if (_Length < n)
        append(n - _Length, ch);
    else
        erase(n, npos);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::resize(size_type n) {
    resize(n, CharT());
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::reserve(size_type n) {
    // Never shrinks, and within the capacity leaves sharing and freezing alone.
    if (_Reserved < n)
        _Grow(n, false);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::swap(basic_string& str) {
    // Allocators are interchangeable, so the blocks change hands directly, with
    // their share counts and frozen marks; _Alloc stays with each object.
    CharT* const old_text = _Text;
    const size_type old_len = _Length;
    const size_type old_cap = _Reserved;
    _Text = str._Text;
    _Length = str._Length;
    _Reserved = str._Reserved;
    str._Text = old_text;
    str._Length = old_len;
    str._Reserved = old_cap;
}

template <class CharT, class Traits, class Alloc>
Alloc basic_string<CharT, Traits, Alloc>::get_allocator() const {
    return _Alloc;
}

} // namespace ZUBCPRT_NAMESPACE

#endif
