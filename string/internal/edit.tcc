// SPDX-License-Identifier: BSL-1.0
// Editing: append, insert, erase and replace.
//
// The counted forms do the work, each in the same order: positions, clamping,
// the length check, the storage step (_Grow without trim), the tail move, the new
// units, the terminator. Nothing changes before every check has passed. The tail
// moves towards the front before the storage step and towards the back after it,
// so no unit is ever moved beyond the room of the block. The storage step is
// called only when the block is shared or too small: otherwise it would keep the
// block as it is. Appending an array (or a unit) into room of a block of its own
// is done inline (basic_string.h); the rest of that append is insert's at the
// end, whose tail to move is empty.
//
// A source inside the string itself gives the text it would give had it been
// copied aside first. append(str) reads its source after the storage step, which
// is all that a source that is this very string needs there. insert and replace
// check a string source's position and then take its units as an array, and an
// array lying in this string's own sole or frozen block is copied aside
// before anything changes, since the edit may move those units or give their
// block back before it reads them. A shared block needs no copy: the edit first
// moves this string to a block of its own and leaves the shared one, untouched,
// to its other owners.
#ifndef ZUBCPRT_STRING_EDIT_TCC
#define ZUBCPRT_STRING_EDIT_TCC

#include "../basic_string.h"
#include "block.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {
namespace detail {

// A count taken from a reversed range can pass the length check with a new
// length past the maximum. The storage step would refuse it, but copying a source
// aside comes first and would read that many units: refused before, as the
// storage step refuses it (length_error, nothing changed).
inline void refuse_past_max(unsigned int new_len, unsigned int max) {
    if (max < new_len)
        _Xlen();
}

// The storage step in the middle of replace (str's _Grow without trim), as a
// value: the string's text once the step is taken, or null when the step has
// emptied the string. replace makes it, naming for it the private _Grow and
// _Text, which a function outside the class may not name. The step leaves
// room for the units asked for, so the capacity after it is never needed.
template <class String, class CharT>
struct grow_step {
    String& str;
    bool (String::*grow)(unsigned int, bool);
    CharT* String::*text;

    CharT* operator()(unsigned int n) const { return (str.*grow)(n, false) ? str.*text : nullptr; }
};

// The middle of replace(pos, n, ...), once every check has passed and the block
// is this string's alone (text its units, cap its capacity): the gap at pos,
// where the n removed units were, becomes room for the sn new ones. The tail
// behind it moves towards the front before the storage step and towards the
// back after it, in the block the step returns, so no unit moves beyond the
// room of the block; the step is taken only when the block lacks room, or for a
// new length of 0 (it empties the text). True when the caller is to write the
// sn units at pos and end the text; false when nothing is left to do: both
// counts are 0, or the storage step has emptied the string.
template <class Traits, class Step, class CharT>
bool resize_gap(const Step& grow, CharT* text, unsigned int cap, unsigned int length,
                unsigned int pos, unsigned int n, unsigned int sn) {
    const unsigned int tail = length - pos - n;
    if (sn < n)
        Traits::move(text + pos + sn, text + pos + n, tail);
    if (sn == 0 && n == 0)
        return false;
    const unsigned int new_len = length - n + sn;
    if (new_len == 0 || cap < new_len) {
        text = grow(new_len);
        if (text == nullptr)
            return false;
    }
    if (n < sn)
        Traits::move(text + pos + sn, text + pos + n, tail);
    return true;
}

} // namespace detail

// append

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::append(const basic_string& str, size_type pos, size_type n) {
    if (str._Length < pos)
        _Xran();
    if (str._Length - pos < n)
        n = str._Length - pos;
    if (npos - n <= _Length)
        _Xlen();
    if (n == 0)
        return *this;
    const size_type new_len = _Length + n;
    if (!detail::room_alone(_Text, _Reserved, new_len))
        _Grow(new_len, false);
    // str is read only now: when it is this string, its units have just come to
    // rest in the block they are appended in, below the units written.
    Traits::copy(_Text + _Length, str.c_str() + pos, n);
    _Eos(new_len);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::append(size_type n,
                                                                               CharT ch) {
    if (npos - n <= _Length)
        _Xlen();
    if (n == 0)
        return *this;
    const size_type new_len = _Length + n;
    if (!detail::room_alone(_Text, _Reserved, new_len))
        _Grow(new_len, false);
    Traits::assign(_Text + _Length, n, ch);
    _Eos(new_len);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::append(const basic_string& str) {
    return append(str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::append(const CharT* ptr) {
    return append(ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::append(const CharT* first,
                                                                               const CharT* last) {
    return replace(end(), end(), first, last);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::operator+=(const basic_string& str) {
    return append(str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::operator+=(const CharT* ptr) {
    return append(ptr, Traits::length(ptr));
}

// insert

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::insert(size_type pos, const basic_string& str, size_type spos,
                                           size_type n) {
    if (_Length < pos || str._Length < spos)
        _Xran();
    if (str._Length - spos < n)
        n = str._Length - spos;
    // The units of another string stay where they are while this one changes, so
    // they can be taken now; this string's own are copied aside by the array form,
    // which makes the remaining checks in the same order.
    return insert(pos, str.c_str() + spos, n);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::insert(size_type pos, const CharT* ptr, size_type n) {
    if (_Length < pos)
        _Xran();
    if (npos - n <= _Length)
        _Xlen();
    if (n == 0)
        return *this;
    const size_type new_len = _Length + n;
    const bool alone = detail::block_alone(_Text);
    if (alone && detail::points_into(ptr, _Text, _Reserved)) {
        detail::refuse_past_max(new_len, max_size());
        return insert(pos, basic_string(ptr, n, _Alloc).c_str(), n);
    }
    if (!alone || _Reserved < new_len)
        _Grow(new_len, false);
    Traits::move(_Text + pos + n, _Text + pos, _Length - pos);
    Traits::copy(_Text + pos, ptr, n);
    _Eos(new_len);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::insert(size_type pos, size_type n, CharT ch) {
    if (_Length < pos)
        _Xran();
    if (npos - n <= _Length)
        _Xlen();
    if (n == 0)
        return *this;
    const size_type new_len = _Length + n;
    if (!detail::room_alone(_Text, _Reserved, new_len))
        _Grow(new_len, false);
    Traits::move(_Text + pos + n, _Text + pos, _Length - pos);
    Traits::assign(_Text + pos, n, ch);
    _Eos(new_len);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::insert(size_type pos, const basic_string& str) {
    return insert(pos, str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::insert(size_type pos,
                                                                               const CharT* ptr) {
    return insert(pos, ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::iterator
basic_string<CharT, Traits, Alloc>::insert(iterator it, CharT ch) {
    const size_type off = _Pdif(it, begin());
    insert(off, 1, ch);
    return begin() + off;
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::insert(iterator it, size_type n, CharT ch) {
    const size_type off = _Pdif(it, begin());
    insert(off, n, ch);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::insert(iterator it, const CharT* first,
                                                const CharT* last) {
    replace(it, it, first, last);
}

// erase

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::erase(size_type pos,
                                                                              size_type n) {
    if (_Length < pos)
        _Xran();
    // Unshared even when nothing is removed: callers count on an unshared block.
    _Split();
    if (_Length - pos < n)
        n = _Length - pos;
    if (n == 0)
        return *this;
    Traits::move(_Text + pos, _Text + pos + n, _Length - pos - n);
    // Units are removed, so the block is this string's own by now (the split)
    // and holds the shorter text: the storage step would keep it as it is.
    _Eos(_Length - n);
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::iterator
basic_string<CharT, Traits, Alloc>::erase(iterator it) {
    const size_type off = _Pdif(it, begin());
    erase(off, 1);
    return _Psum(_Text, off);
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::iterator
basic_string<CharT, Traits, Alloc>::erase(iterator first, iterator last) {
    const size_type off = _Pdif(first, begin());
    erase(off, _Pdif(last, first));
    return _Psum(_Text, off);
}

// replace

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(size_type pos, size_type n, const basic_string& str,
                                            size_type spos, size_type sn) {
    if (_Length < pos || str._Length < spos)
        _Xran();
    if (str._Length - spos < sn)
        sn = str._Length - spos;
    // As in insert: another string's units stay put; this string's are copied aside.
    return replace(pos, n, str.c_str() + spos, sn);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(size_type pos, size_type n, const CharT* ptr,
                                            size_type sn) {
    if (_Length < pos)
        _Xran();
    if (_Length - pos < n)
        n = _Length - pos;
    if (npos - sn <= _Length - n)
        _Xlen();
    const size_type new_len = _Length - n + sn;
    if (detail::source_in_block(ptr, sn, _Text, _Reserved)) {
        detail::refuse_past_max(new_len, max_size());
        return replace(pos, n, basic_string(ptr, sn, _Alloc).c_str(), sn);
    }
    _Split();
    const detail::grow_step<basic_string, CharT> grow = {*this, &basic_string::_Grow,
                                                         &basic_string::_Text};
    if (detail::resize_gap<Traits>(grow, _Text, _Reserved, _Length, pos, n, sn)) {
        Traits::copy(_Text + pos, ptr, sn);
        _Eos(new_len);
    }
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(size_type pos, size_type n, size_type sn, CharT ch) {
    if (_Length < pos)
        _Xran();
    if (_Length - pos < n)
        n = _Length - pos;
    if (npos - sn <= _Length - n)
        _Xlen();
    const size_type new_len = _Length - n + sn;
    _Split();
    const detail::grow_step<basic_string, CharT> grow = {*this, &basic_string::_Grow,
                                                         &basic_string::_Text};
    if (detail::resize_gap<Traits>(grow, _Text, _Reserved, _Length, pos, n, sn)) {
        Traits::assign(_Text + pos, sn, ch);
        _Eos(new_len);
    }
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::unshared);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(iterator first, iterator last, const CharT* sfirst,
                                            const CharT* slast) {
    const size_type off = _Pdif(first, begin());
    // Neither bound is tested for null; a reversed range counts as huge and fails
    // the length check.
    replace(off, _Pdif(last, first), sfirst, static_cast<size_type>(slast - sfirst));
    // Frozen again: the edit may have moved the string to a new, unfrozen block.
    begin();
    detail::check_block(_Text, _Length, _Reserved, max_size(), detail::allowed::frozen);
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(size_type pos, size_type n, const basic_string& str) {
    return replace(pos, n, str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(size_type pos, size_type n, const CharT* ptr) {
    return replace(pos, n, ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(iterator first, iterator last,
                                            const basic_string& str) {
    const size_type off = _Pdif(first, begin());
    return replace(off, _Pdif(last, first), str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(iterator first, iterator last, const CharT* ptr,
                                            size_type n) {
    const size_type off = _Pdif(first, begin());
    return replace(off, _Pdif(last, first), ptr, n);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(iterator first, iterator last, const CharT* ptr) {
    const size_type off = _Pdif(first, begin());
    return replace(off, _Pdif(last, first), ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::replace(iterator first, iterator last, size_type n, CharT ch) {
    const size_type off = _Pdif(first, begin());
    return replace(off, _Pdif(last, first), n, ch);
}

} // namespace ZUBCPRT_NAMESPACE

#endif
