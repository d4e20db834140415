// Element access, iterators, copy and substr. Included once, by string.cpp.
//
// Every writable form freezes the block before it answers, and answers from the
// text as it stands after freezing (a shared string has just moved to a copy of
// its own). The read-only forms never touch the share count.

namespace zub {

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::iterator basic_string<_E, _Tr, _A>::begin() {
    _Freeze();
    return _Text;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_iterator basic_string<_E, _Tr, _A>::begin() const {
    return _Text;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::iterator basic_string<_E, _Tr, _A>::end() {
    _Freeze();
    return _Psum(_Text, _Length);
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_iterator basic_string<_E, _Tr, _A>::end() const {
    return _Psum(_Text, _Length);
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::reverse_iterator basic_string<_E, _Tr, _A>::rbegin() {
    return reverse_iterator(end());
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_reverse_iterator
basic_string<_E, _Tr, _A>::rbegin() const {
    return const_reverse_iterator(end());
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::reverse_iterator basic_string<_E, _Tr, _A>::rend() {
    return reverse_iterator(begin());
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_reverse_iterator basic_string<_E, _Tr, _A>::rend() const {
    return const_reverse_iterator(begin());
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::reference basic_string<_E, _Tr, _A>::at(size_type _P0) {
    // A refused position must leave the string as it was: check, then freeze.
    if (_Length <= _P0)
        _Xran();
    _Freeze();
    return _Text[_P0];
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_reference
basic_string<_E, _Tr, _A>::at(size_type _P0) const {
    if (_Length <= _P0)
        _Xran();
    return _Text[_P0];
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::reference basic_string<_E, _Tr, _A>::operator[](size_type _P0) {
    // Nothing of the block is handed out here, so nothing is frozen. Writing
    // through this reference is outside the contract: the unit is read-only.
    if (_Text == nullptr || _Length < _P0)
        return const_cast<_E&>(*_Nullstr());
    _Freeze();
    return _Text[_P0];
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_reference
basic_string<_E, _Tr, _A>::operator[](size_type _P0) const {
    // Beyond the length too, so that no position reads outside the block.
    if (_Text == nullptr || _Length < _P0)
        return *_Nullstr();
    return _Text[_P0];
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::copy(_E* _S, size_type _N,
                                                                              size_type _P0) const {
    if (_Length < _P0)
        _Xran();
    if (_Length - _P0 < _N)
        _N = _Length - _P0;
    if (_N != 0)
        _Tr::copy(_S, _Text + _P0, _N);
    return _N;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A> basic_string<_E, _Tr, _A>::substr(size_type _P, size_type _M) const {
    // Through the sharing assignment: the whole of an unfrozen string is shared.
    basic_string _R(_Alloc);
    _R.assign(*this, _P, _M);
    return _R;
}

} // namespace zub
