// Comparison, the relational operators and concatenation. Included once, by
// string.cpp.
//
// Every comparison ends in the counted compare, and every relational operator
// looks only at the sign of a compare, so the narrow string (memcmp's value)
// and the wide string (exactly -1, 0, +1) order alike.

namespace zub {

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(const basic_string& _X) const {
    return compare(0, _Length, _X.c_str(), _X._Length);
}

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(size_type _P0, size_type _N0, const basic_string& _X) const {
    return compare(_P0, _N0, _X, 0, npos);
}

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(size_type _P0, size_type _N0, const basic_string& _X,
                                       size_type _P, size_type _M) const {
    // The argument's position is checked before this string's.
    if (_P > _X._Length)
        _Xran();
    if (_X._Length - _P < _M)
        _M = _X._Length - _P;
    return compare(_P0, _N0, _X.c_str() + _P, _M);
}

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(const _E* _S) const {
    return compare(0, _Length, _S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(size_type _P0, size_type _N0, const _E* _S) const {
    return compare(_P0, _N0, _S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
int basic_string<_E, _Tr, _A>::compare(size_type _P0, size_type _N0, const _E* _S,
                                       size_type _M) const {
    if (_P0 > _Length)
        _Xran();
    if (_Length - _P0 < _N0)
        _N0 = _Length - _P0;
    // One traits compare over the common length, whose value (memcmp's, for the
    // narrow string) is the answer when it is not 0; without storage the count
    // is 0 and no text is passed.
    const int _R = _Tr::compare(_Psum(_Text, _P0), _S, _N0 < _M ? _N0 : _M);
    if (_R != 0)
        return _R;
    // Equal over the common length: a proper prefix orders first.
    return _N0 < _M ? -1 : _N0 == _M ? 0 : +1;
}

// The relational operators. == and < decide through compare, run on the
// string operand; the others are built from them.

template <class _E, class _Tr, class _A>
bool operator==(const basic_string<_E, _Tr, _A>& _L, const basic_string<_E, _Tr, _A>& _R) {
    return _L.compare(_R) == 0;
}

template <class _E, class _Tr, class _A>
bool operator==(const _E* _L, const basic_string<_E, _Tr, _A>& _R) {
    return _R.compare(_L) == 0;
}

template <class _E, class _Tr, class _A>
bool operator==(const basic_string<_E, _Tr, _A>& _L, const _E* _R) {
    return _L.compare(_R) == 0;
}

template <class _E, class _Tr, class _A>
bool operator<(const basic_string<_E, _Tr, _A>& _L, const basic_string<_E, _Tr, _A>& _R) {
    return _L.compare(_R) < 0;
}

template <class _E, class _Tr, class _A>
bool operator<(const _E* _L, const basic_string<_E, _Tr, _A>& _R) {
    return _R.compare(_L) > 0;
}

template <class _E, class _Tr, class _A>
bool operator<(const basic_string<_E, _Tr, _A>& _L, const _E* _R) {
    return _L.compare(_R) < 0;
}

// An operator written the same way in its three forms.
#define ZUBCPRT_STRING_DERIVED_RELATION(_Op, _Result)                                              \
    template <class _E, class _Tr, class _A>                                                       \
    bool operator _Op(const basic_string<_E, _Tr, _A>& _L, const basic_string<_E, _Tr, _A>& _R) {  \
        return _Result;                                                                            \
    }                                                                                              \
    template <class _E, class _Tr, class _A>                                                       \
    bool operator _Op(const _E* _L, const basic_string<_E, _Tr, _A>& _R) {                         \
        return _Result;                                                                            \
    }                                                                                              \
    template <class _E, class _Tr, class _A>                                                       \
    bool operator _Op(const basic_string<_E, _Tr, _A>& _L, const _E* _R) {                         \
        return _Result;                                                                            \
    }
ZUBCPRT_STRING_DERIVED_RELATION(!=, !(_L == _R))
ZUBCPRT_STRING_DERIVED_RELATION(>, _R < _L)
ZUBCPRT_STRING_DERIVED_RELATION(<=, !(_R < _L))
ZUBCPRT_STRING_DERIVED_RELATION(>=, !(_L < _R))
#undef ZUBCPRT_STRING_DERIVED_RELATION

// Concatenation builds one temporary from the left operand (sharing a left
// string's block), appends the right operand to it (the append unshares
// first, so the left operand never changes), and returns a copy of the
// temporary: append returns a reference, so the result is made by the sharing
// copy, which takes over the temporary's block instead of copying its units.
// The temporary dies after that, also when the append raises.

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L,
                                    const basic_string<_E, _Tr, _A>& _R) {
    return basic_string<_E, _Tr, _A>(_L).append(_R, 0, basic_string<_E, _Tr, _A>::npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> operator+(const _E* _L, const basic_string<_E, _Tr, _A>& _R) {
    return basic_string<_E, _Tr, _A>(_L).append(_R, 0, basic_string<_E, _Tr, _A>::npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> operator+(const _E _L, const basic_string<_E, _Tr, _A>& _R) {
    return basic_string<_E, _Tr, _A>(1, _L).append(_R, 0, basic_string<_E, _Tr, _A>::npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L, const _E* _R) {
    return basic_string<_E, _Tr, _A>(_L).append(_R, _Tr::length(_R));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L, const _E _R) {
    return basic_string<_E, _Tr, _A>(_L).append(1, _R);
}

} // namespace zub
