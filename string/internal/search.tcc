// SPDX-License-Identifier: BSL-1.0
// Searching: find, rfind and the four set searches.
//
// Only the counted forms search; the string, pointer and one-unit forms hand
// them the argument's units. Needles, sets and the searched text are bounded by
// their counts, never by a terminator, and none of the searches reads the text
// of a string whose length is 0 (so a null _Text is never touched). Nothing here
// writes, allocates or raises, and no share count changes.
#ifndef ZUBCPRT_STRING_SEARCH_TCC
#define ZUBCPRT_STRING_SEARCH_TCC

#include "../basic_string.h"
#include "char_traits.tcc"

namespace ZUBCPRT_NAMESPACE {

// The string and zero-terminated forms of a family. A string argument without
// storage reads as the static empty terminator with a count of 0.
#define ZUBCPRT_SEARCH_FORMS(name)                                                                 \
    template <class CharT, class Traits, class Alloc>                                              \
    typename basic_string<CharT, Traits, Alloc>::size_type                                         \
    basic_string<CharT, Traits, Alloc>::name(const basic_string& str, size_type pos) const {       \
        return name(str.c_str(), pos, str._Length);                                                \
    }                                                                                              \
    template <class CharT, class Traits, class Alloc>                                              \
    typename basic_string<CharT, Traits, Alloc>::size_type                                         \
    basic_string<CharT, Traits, Alloc>::name(const CharT* ptr, size_type pos) const {              \
        return name(ptr, pos, Traits::length(ptr));                                                \
    }

// The one-unit form of a family: the unit is a one-unit needle or set for the
// counted form of worker (for one unit, find and find_first_of agree, as do
// rfind and find_last_of).
#define ZUBCPRT_SEARCH_UNIT_FORM(name, worker)                                                     \
    template <class CharT, class Traits, class Alloc>                                              \
    typename basic_string<CharT, Traits, Alloc>::size_type                                         \
    basic_string<CharT, Traits, Alloc>::name(CharT ch, size_type pos) const {                      \
        return worker(&ch, pos, 1);                                                                \
    }

ZUBCPRT_SEARCH_FORMS(find)
ZUBCPRT_SEARCH_FORMS(rfind)
ZUBCPRT_SEARCH_FORMS(find_first_of)
ZUBCPRT_SEARCH_FORMS(find_last_of)
ZUBCPRT_SEARCH_FORMS(find_first_not_of)
ZUBCPRT_SEARCH_FORMS(find_last_not_of)
ZUBCPRT_SEARCH_UNIT_FORM(find, find)
ZUBCPRT_SEARCH_UNIT_FORM(rfind, rfind)
ZUBCPRT_SEARCH_UNIT_FORM(find_first_of, find)
ZUBCPRT_SEARCH_UNIT_FORM(find_last_of, rfind)
ZUBCPRT_SEARCH_UNIT_FORM(find_first_not_of, find_first_not_of)
ZUBCPRT_SEARCH_UNIT_FORM(find_last_not_of, find_last_not_of)

#undef ZUBCPRT_SEARCH_FORMS
#undef ZUBCPRT_SEARCH_UNIT_FORM

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::find(const CharT* ptr, size_type pos, size_type n) const {
    // An empty needle occurs at every position up to and including the end.
    if (n == 0 && pos <= _Length)
        return pos;
    if (pos >= _Length || n > _Length - pos)
        return npos;
    // Let the traits skip to the next candidate start; compare only there.
    // starts counts the candidate starts left, so the scan never runs past L - n.
    const CharT* from = _Text + pos;
    size_type starts = _Length - pos - n + 1;
    for (const CharT* at; (at = Traits::find(from, starts, *ptr)) != nullptr;) {
        if (Traits::compare(at, ptr, n) == 0)
            return static_cast<size_type>(at - _Text);
        // Resume just after the failed candidate: in xxy the needle xy starts
        // inside the first try.
        starts -= static_cast<size_type>(at - from) + 1;
        from = at + 1;
    }
    return npos;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::rfind(const CharT* ptr, size_type pos, size_type n) const {
    if (n == 0)
        return pos < _Length ? pos : _Length;
    if (n > _Length)
        return npos;
    // The last start at which the needle still fits; position 0 is a candidate.
    for (size_type at = pos < _Length - n ? pos : _Length - n;; --at) {
        if (Traits::eq(_Text[at], *ptr) && Traits::compare(_Text + at, ptr, n) == 0)
            return at;
        if (at == 0)
            return npos;
    }
}

// The set searches ask the traits find over the set once per position: no
// table is built, so a set costs nothing to prepare and any unit may be in it.

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::find_first_of(const CharT* ptr, size_type pos,
                                                  size_type n) const {
    if (n == 0 || pos >= _Length)
        return npos;
    for (size_type at = pos; at < _Length; ++at)
        if (Traits::find(ptr, n, _Text[at]) != nullptr)
            return at;
    return npos;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::find_last_of(const CharT* ptr, size_type pos,
                                                 size_type n) const {
    if (n == 0 || _Length == 0)
        return npos;
    for (size_type at = pos < _Length ? pos : _Length - 1;; --at) {
        if (Traits::find(ptr, n, _Text[at]) != nullptr)
            return at;
        if (at == 0)
            return npos;
    }
}

// With an empty set every unit qualifies: the traits find over 0 units finds
// nothing and never reads through ptr, so a null set with count 0 is accepted.

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::find_first_not_of(const CharT* ptr, size_type pos,
                                                      size_type n) const {
    for (size_type at = pos; at < _Length; ++at)
        if (Traits::find(ptr, n, _Text[at]) == nullptr)
            return at;
    return npos;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::find_last_not_of(const CharT* ptr, size_type pos,
                                                     size_type n) const {
    if (_Length == 0)
        return npos;
    for (size_type at = pos < _Length ? pos : _Length - 1;; --at) {
        if (Traits::find(ptr, n, _Text[at]) == nullptr)
            return at;
        if (at == 0)
            return npos;
    }
}

} // namespace ZUBCPRT_NAMESPACE

#endif
