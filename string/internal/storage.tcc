// SPDX-License-Identifier: BSL-1.0
// The string's storage and sharing: the fields, the block and its share count,
// and the core of the lifecycle (see the layout drawn in basic_string.h).
//
// One rule runs through this file beside the ones drawn in the header: a string
// never gives its block back, or drops its share of it, before the block that
// replaces it is in hand. A failed allocation then leaves the string exactly as it
// was: text, capacity and share count.
#ifndef ZUBCPRT_STRING_STORAGE_TCC
#define ZUBCPRT_STRING_STORAGE_TCC

#include "../../platform/internal/runtime.h"
#include "../basic_string.h"
#include "block.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {

template <class CharT, class Traits, class Alloc>
const typename basic_string<CharT, Traits, Alloc>::size_type
    basic_string<CharT, Traits, Alloc>::npos;

template <class CharT, class Traits, class Alloc>
const CharT* basic_string<CharT, Traits, Alloc>::_Nullstr() {
    // The static empty terminator: read-only, constant-initialised, exported.
    static const CharT _C = 0;
    return &_C;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::_Pdif(const_pointer last, const_pointer first) {
    // Only last is tested: the iterator of a string without storage is null.
    return last == nullptr ? 0 : static_cast<size_type>(last - first);
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::pointer
basic_string<CharT, Traits, Alloc>::_Psum(pointer ptr, size_type n) {
    return ptr == nullptr ? nullptr : ptr + n;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_pointer
basic_string<CharT, Traits, Alloc>::_Psum(const_pointer ptr, size_type n) {
    return ptr == nullptr ? nullptr : ptr + n;
}

template <class CharT, class Traits, class Alloc>
unsigned char& basic_string<CharT, Traits, Alloc>::_Refcnt(const CharT* text) {
    return detail::count_byte(text);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Eos(size_type n) {
    _Length = n;
    Traits::assign(_Text[n], CharT());
    detail::check_block(_Text, _Length, _Reserved, max_size());
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Tidy(bool release) {
    // The object's layout, which client modules compile into their own code:
    // i386 16 bytes with the fields at 0, 4, 8, 12; x86-64 24 bytes at 0, 8, 16, 20.
    static_assert(sizeof(void*) == 4 || sizeof(void*) == 8, "a 32-bit or 64-bit target");
    constexpr bool wide_pointers = sizeof(void*) == 8;
    static_assert(sizeof(basic_string) == (wide_pointers ? 24 : 16), "string object size");
    static_assert(offsetof(basic_string, _Alloc) == 0, "_Alloc offset");
    static_assert(offsetof(basic_string, _Text) == (wide_pointers ? 8 : 4), "_Text offset");
    static_assert(offsetof(basic_string, _Length) == (wide_pointers ? 16 : 8), "_Length offset");
    static_assert(offsetof(basic_string, _Reserved) == (wide_pointers ? 20 : 12),
                  "_Reserved offset");
    if (release && _Text != nullptr)
        detail::leave_block(_Text, _Reserved); // the other owners, if any, keep it
    _Text = nullptr;
    _Length = 0;
    _Reserved = 0;
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Copy(size_type n) {
    size_type cap;
    CharT* const new_text = detail::allocate_text<CharT>(n, max_size(), cap);
    const size_type kept = _Length < cap ? _Length : cap;
    if (kept != 0)
        Traits::copy(new_text, _Text, kept);
    Traits::assign(new_text[kept], CharT());
    detail::settle_in_block(_Text, _Length, _Reserved, new_text, kept, cap);
    detail::check_new_capacity(_Reserved, n, max_size());
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::sole);
}

template <class CharT, class Traits, class Alloc>
bool basic_string<CharT, Traits, Alloc>::_Grow(size_type n, bool trim) {
    if (max_size() < n)
        _Xlen();
    if (detail::shared_block(_Text)) {
        if (n == 0) {
            // Leave the block; when the other owners have left it meanwhile, this
            // string is the last and gives it back.
            _Tidy(true);
            return false;
        }
        _Copy(n);
        detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared, n);
        return true;
    }
    if (n == 0) {
        if (trim)
            _Tidy(true);
        else if (_Text != nullptr)
            _Eos(0);
        detail::check_block(_Text, _Length, _Reserved, max_size());
        return false;
    }
    if (!trim) {
        if (_Reserved < n)
            _Copy(n);
    } else if (detail::small_capacity < _Reserved || _Reserved < n) {
        // A whole new value follows, so no unit moves to the new block; but the
        // old block goes back only once the new one is in hand.
        size_type cap;
        CharT* const new_text = detail::allocate_text<CharT>(n, max_size(), cap);
        Traits::assign(new_text[0], CharT());
        detail::settle_in_block(_Text, _Length, _Reserved, new_text, 0, cap);
        detail::check_new_capacity(_Reserved, n, max_size());
    }
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared, n);
    return true;
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Split() {
    // The copy of its own (of capacity _Length | 31) is made before the share is
    // dropped; a shared string without units just leaves the block.
    if (detail::shared_block(_Text))
        _Grow(_Length);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Freeze() {
    _Split();
    if (_Text != nullptr)
        detail::freeze(_Refcnt(_Text));
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::frozen);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const Alloc& al) : _Alloc(al) {
    _Tidy();
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const CharT* ptr, const Alloc& al) : _Alloc(al) {
    _Tidy();
    assign(ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::assign(const basic_string& str) {
    return *this = str;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::assign(const basic_string& str, size_type pos, size_type n) {
    if (str._Length < pos)
        _Xran();
    if (str._Length - pos < n)
        n = str._Length - pos;
    if (this == &str) {
        // Keep the n units at pos in this block, the effect of erase(pos + n)
        // followed by erase(0, pos). Keeping none leaves the block with length 0.
        _Split();
        if (pos + n < _Length && _Grow(pos + n))
            _Eos(pos + n);
        if (0 < pos) {
            Traits::move(_Text, _Text + pos, n);
            if (_Grow(n))
                _Eos(n);
        }
    } else if (0 < n && n == str._Length && detail::take_share(str._Text, str._Reserved)) {
        // The whole of a non-empty string: a share of its block is taken. A block
        // becomes shared here and in the copy constructor (operator= takes this
        // path inline), nowhere else.
        detail::settle_in_block(_Text, _Length, _Reserved, str._Text, str._Length, str._Reserved);
    } else {
        // A part, or a block that may not be shared: a copy, as the counted
        // assignment makes it. str's units never lie in a block of this string's
        // own, which would be the one case that assignment treats apart.
        return assign(str.c_str() + pos, n);
    }
    // No check of its own: a share takes str's block as str keeps it, and the
    // other paths end in storage steps that check.
    return *this;
}

namespace detail {

// The counted assignment from units of the string's own block that the trim rule
// replaces: they are read into a string of their own first, which then takes
// the old block away with it. Out of line, so that the common assignments keep
// no string of their own in their frame.
template <class String, class CharT>
[[gnu::noinline]] void assign_aside(String& str, const CharT* ptr, unsigned int n) {
    String aside(ptr, n, str.get_allocator());
    str.swap(aside);
}

} // namespace detail

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::assign(const CharT* ptr,
                                                                               size_type n) {
    // _Grow(n, true) and the copy, with its paths taken directly. Units of this
    // string's own sole or frozen block need care, since the trim rule may
    // replace it; a shared block outlives a replacement with its other owners.
    const bool alone = detail::block_alone(_Text);
    if (n == 0) {
        // No units: the block is left (a shared one to its other owners).
        _Tidy(true);
    } else if (alone && _Reserved <= detail::small_capacity && n <= _Reserved) {
        // The trim rule keeps a block of this string's own of at most 31 units
        // that holds the value; units from it move to the front in place.
        if (detail::points_into(ptr, _Text, _Reserved))
            Traits::move(_Text, ptr, n);
        else
            Traits::copy(_Text, ptr, n);
        _Eos(n);
    } else if (alone && detail::points_into(ptr, _Text, _Reserved)) {
        detail::assign_aside(*this, ptr, n);
    } else {
        // A new block, filled before the old one is left: a shared block would
        // be copied for nothing, and the source may lie in it.
        if (max_size() < n)
            _Xlen();
        size_type cap;
        CharT* const new_text = detail::allocate_text<CharT>(n, max_size(), cap);
        Traits::copy(new_text, ptr, n);
        Traits::assign(new_text[n], CharT());
        detail::settle_in_block(_Text, _Length, _Reserved, new_text, n, cap);
        detail::check_new_capacity(_Reserved, n, max_size());
    }
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::max_size() const {
    // The block of _Reserved + 2 units must stay within 32 bits of bytes:
    // 0xFFFFFFFD narrow, 0x7FFFFFFD wide.
    return 0xFFFFFFFFu / sizeof(CharT) - 2;
}

} // namespace ZUBCPRT_NAMESPACE

#endif
