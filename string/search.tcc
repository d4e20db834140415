// Searching: find, rfind and the four set searches. Included once, by string.cpp.
//
// Only the counted forms search; the string, pointer and one-unit forms hand
// them the argument's units. Needles, sets and the searched text are bounded by
// their counts, never by a terminator, and none of the searches reads the text
// of a string whose length is 0 (so a null _Text is never touched). Nothing here
// writes, allocates or raises, and no share count changes.

namespace zub {

// The string and zero-terminated forms of a family. A string argument without
// storage reads as the static empty terminator with a count of 0.
#define ZUBCPRT_SEARCH_FORMS(_Fn)                                                                  \
    template <class _E, class _Tr, class _A>                                                       \
    typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::_Fn(                  \
        const basic_string& _X, size_type _P) const {                                              \
        return _Fn(_X.c_str(), _P, _X._Length);                                                    \
    }                                                                                              \
    template <class _E, class _Tr, class _A>                                                       \
    typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::_Fn(                  \
        const _E* _S, size_type _P) const {                                                        \
        return _Fn(_S, _P, _Tr::length(_S));                                                       \
    }

// The one-unit form of a family: the unit is a one-unit needle or set for the
// counted form of _Worker (for one unit, find and find_first_of agree, as do
// rfind and find_last_of).
#define ZUBCPRT_SEARCH_UNIT_FORM(_Fn, _Worker)                                                     \
    template <class _E, class _Tr, class _A>                                                       \
    typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::_Fn(                  \
        _E _C, size_type _P) const {                                                               \
        return _Worker(&_C, _P, 1);                                                                \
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

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::find(const _E* _S, size_type _P, size_type _N) const {
    // An empty needle occurs at every position up to and including the end.
    if (_N == 0 && _P <= _Length)
        return _P;
    if (_P >= _Length || _N > _Length - _P)
        return npos;
    // Let the traits skip to the next candidate start; compare only there. _M
    // counts the candidate starts left, so the scan never runs past L - n.
    const _E* _Cur = _Text + _P;
    size_type _M = _Length - _P - _N + 1;
    for (const _E* _Q; (_Q = _Tr::find(_Cur, _M, *_S)) != nullptr;) {
        if (_Tr::compare(_Q, _S, _N) == 0)
            return static_cast<size_type>(_Q - _Text);
        // Resume just after the failed candidate: in xxy the needle xy starts
        // inside the first try.
        _M -= static_cast<size_type>(_Q - _Cur) + 1;
        _Cur = _Q + 1;
    }
    return npos;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::rfind(const _E* _S, size_type _P, size_type _N) const {
    if (_N == 0)
        return _P < _Length ? _P : _Length;
    if (_N > _Length)
        return npos;
    // The last start at which the needle still fits; position 0 is a candidate.
    for (size_type _Q = _P < _Length - _N ? _P : _Length - _N;; --_Q) {
        if (_Tr::eq(_Text[_Q], *_S) && _Tr::compare(_Text + _Q, _S, _N) == 0)
            return _Q;
        if (_Q == 0)
            return npos;
    }
}

// The set searches ask the traits find over the set once per position: no
// table is built, so a set costs nothing to prepare and any unit may be in it.

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::find_first_of(const _E* _S, size_type _P, size_type _N) const {
    if (_N == 0 || _P >= _Length)
        return npos;
    for (size_type _Q = _P; _Q < _Length; ++_Q)
        if (_Tr::find(_S, _N, _Text[_Q]) != nullptr)
            return _Q;
    return npos;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::find_last_of(const _E* _S, size_type _P, size_type _N) const {
    if (_N == 0 || _Length == 0)
        return npos;
    for (size_type _Q = _P < _Length ? _P : _Length - 1;; --_Q) {
        if (_Tr::find(_S, _N, _Text[_Q]) != nullptr)
            return _Q;
        if (_Q == 0)
            return npos;
    }
}

// With an empty set every unit qualifies: the traits find over 0 units finds
// nothing and never reads through _S, so a null set with count 0 is accepted.

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::find_first_not_of(const _E* _S, size_type _P, size_type _N) const {
    for (size_type _Q = _P; _Q < _Length; ++_Q)
        if (_Tr::find(_S, _N, _Text[_Q]) == nullptr)
            return _Q;
    return npos;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type
basic_string<_E, _Tr, _A>::find_last_not_of(const _E* _S, size_type _P, size_type _N) const {
    if (_Length == 0)
        return npos;
    for (size_type _Q = _P < _Length ? _P : _Length - 1;; --_Q) {
        if (_Tr::find(_S, _N, _Text[_Q]) == nullptr)
            return _Q;
        if (_Q == 0)
            return npos;
    }
}

} // namespace zub
