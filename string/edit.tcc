// Editing: append, insert, erase and replace. Included once, by string.cpp.
//
// The counted forms do the work, each in the same order: positions, clamping,
// the length check, the storage step (_Grow without trim), the tail move, the new
// units, the terminator. Nothing changes before every check has passed. The tail
// moves towards the front before the storage step and towards the back after it,
// so no unit is ever moved beyond the room of the block.
//
// A source inside the string itself gives the text it would give had it been
// copied aside first. append(str) reads its source after the storage step, which
// is all that a source that is this very string needs there. insert and replace
// check a string source's position and then take its units as an array, and an
// array lying in this string's own private or frozen block is copied aside
// before anything changes, since the edit may move those units or give their
// block back before it reads them. A shared block needs no copy: the edit first
// moves this string to a block of its own and leaves the shared one, untouched,
// to its other owners.

namespace zub {
namespace {

// True when an edit of the string whose text is _Text, with the share count
// _Count, may move or give back the _N units from _S before it reads them: they
// lie in its block, and the block is private or frozen. A valid source that
// reaches into the block starts in it.
template <class _E>
bool _Source_in_block(const _E* _S, unsigned int _N, const _E* _Text, unsigned int _Reserved,
                      unsigned char _Count) {
    return _N != 0 && !_Is_shared(_Count) && _Points_into(_S, _Text, _Reserved);
}

} // namespace

// append

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(const basic_string& _X, size_type _P,
                                                             size_type _M) {
    if (_X._Length < _P)
        _Xran();
    if (_X._Length - _P < _M)
        _M = _X._Length - _P;
    if (npos - _M <= _Length)
        _Xlen();
    if (_M == 0)
        return *this;
    const size_type _Num = _Length + _M;
    _Grow(_Num, false);
    // _X is read only now: when it is this string, its units have just come to
    // rest in the block they are appended in, below the units written.
    _Tr::copy(_Text + _Length, _X.c_str() + _P, _M);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(const _E* _S, size_type _M) {
    if (npos - _M <= _Length)
        _Xlen();
    if (_M == 0)
        return *this;
    if (_Text != nullptr && _Source_in_block(_S, _M, _Text, _Reserved, _Refcnt(_Text)))
        return append(basic_string(_S, _M, _Alloc).c_str(), _M);
    const size_type _Num = _Length + _M;
    _Grow(_Num, false);
    _Tr::copy(_Text + _Length, _S, _M);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(size_type _M, _E _C) {
    if (npos - _M <= _Length)
        _Xlen();
    if (_M == 0)
        return *this;
    const size_type _Num = _Length + _M;
    _Grow(_Num, false);
    _Tr::assign(_Text + _Length, _M, _C);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(const basic_string& _X) {
    return append(_X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(const _E* _S) {
    return append(_S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::append(const _E* _F, const _E* _L) {
    return replace(end(), end(), _F, _L);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator+=(const basic_string& _X) {
    return append(_X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator+=(const _E* _S) {
    return append(_S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator+=(_E _C) {
    return append(1, _C);
}

// insert

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::insert(size_type _P0, const basic_string& _X,
                                                             size_type _P, size_type _M) {
    if (_Length < _P0 || _X._Length < _P)
        _Xran();
    if (_X._Length - _P < _M)
        _M = _X._Length - _P;
    // The units of another string stay where they are while this one changes, so
    // they can be taken now; this string's own are copied aside by the array form,
    // which makes the remaining checks in the same order.
    return insert(_P0, _X.c_str() + _P, _M);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::insert(size_type _P0, const _E* _S,
                                                             size_type _M) {
    if (_Length < _P0)
        _Xran();
    if (npos - _M <= _Length)
        _Xlen();
    if (_M == 0)
        return *this;
    if (_Text != nullptr && _Source_in_block(_S, _M, _Text, _Reserved, _Refcnt(_Text)))
        return insert(_P0, basic_string(_S, _M, _Alloc).c_str(), _M);
    const size_type _Num = _Length + _M;
    _Grow(_Num, false);
    _Tr::move(_Text + _P0 + _M, _Text + _P0, _Length - _P0);
    _Tr::copy(_Text + _P0, _S, _M);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::insert(size_type _P0, size_type _M, _E _C) {
    if (_Length < _P0)
        _Xran();
    if (npos - _M <= _Length)
        _Xlen();
    if (_M == 0)
        return *this;
    const size_type _Num = _Length + _M;
    _Grow(_Num, false);
    _Tr::move(_Text + _P0 + _M, _Text + _P0, _Length - _P0);
    _Tr::assign(_Text + _P0, _M, _C);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::insert(size_type _P0,
                                                             const basic_string& _X) {
    return insert(_P0, _X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::insert(size_type _P0, const _E* _S) {
    return insert(_P0, _S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::iterator basic_string<_E, _Tr, _A>::insert(iterator _It,
                                                                               _E _C) {
    const size_type _Off = _Pdif(_It, begin());
    insert(_Off, 1, _C);
    return begin() + _Off;
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::insert(iterator _It, size_type _M, _E _C) {
    const size_type _Off = _Pdif(_It, begin());
    insert(_Off, _M, _C);
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::insert(iterator _It, const _E* _F, const _E* _L) {
    replace(_It, _It, _F, _L);
}

// erase

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::erase(size_type _P0, size_type _M) {
    if (_Length < _P0)
        _Xran();
    // Unshared even when nothing is removed: callers count on a private block.
    _Split();
    if (_Length - _P0 < _M)
        _M = _Length - _P0;
    if (_M == 0)
        return *this;
    _Tr::move(_Text + _P0, _Text + _P0 + _M, _Length - _P0 - _M);
    // A shorter length never reallocates; at 0 _Grow has emptied the text itself.
    const size_type _Num = _Length - _M;
    if (_Grow(_Num, false))
        _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::iterator basic_string<_E, _Tr, _A>::erase(iterator _It) {
    const size_type _Off = _Pdif(_It, begin());
    erase(_Off, 1);
    return _Psum(_Text, _Off);
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::iterator basic_string<_E, _Tr, _A>::erase(iterator _F,
                                                                              iterator _L) {
    const size_type _Off = _Pdif(_F, begin());
    erase(_Off, _Pdif(_L, _F));
    return _Psum(_Text, _Off);
}

// replace

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(size_type _P0, size_type _N0,
                                                              const basic_string& _X, size_type _P,
                                                              size_type _M) {
    if (_Length < _P0 || _X._Length < _P)
        _Xran();
    if (_X._Length - _P < _M)
        _M = _X._Length - _P;
    // As in insert: another string's units stay put; this string's are copied aside.
    return replace(_P0, _N0, _X.c_str() + _P, _M);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(size_type _P0, size_type _N0,
                                                              const _E* _S, size_type _M) {
    if (_Length < _P0)
        _Xran();
    if (_Length - _P0 < _N0)
        _N0 = _Length - _P0;
    if (npos - _M <= _Length - _N0)
        _Xlen();
    if (_Text != nullptr && _Source_in_block(_S, _M, _Text, _Reserved, _Refcnt(_Text)))
        return replace(_P0, _N0, basic_string(_S, _M, _Alloc).c_str(), _M);
    _Split();
    const size_type _Rest = _Length - _P0 - _N0;
    if (_M < _N0)
        _Tr::move(_Text + _P0 + _M, _Text + _P0 + _N0, _Rest);
    if (_M == 0 && _N0 == 0)
        return *this;
    const size_type _Num = _Length - _N0 + _M;
    if (!_Grow(_Num, false))
        return *this;
    if (_N0 < _M)
        _Tr::move(_Text + _P0 + _M, _Text + _P0 + _N0, _Rest);
    _Tr::copy(_Text + _P0, _S, _M);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(size_type _P0, size_type _N0,
                                                              size_type _M, _E _C) {
    if (_Length < _P0)
        _Xran();
    if (_Length - _P0 < _N0)
        _N0 = _Length - _P0;
    if (npos - _M <= _Length - _N0)
        _Xlen();
    _Split();
    const size_type _Rest = _Length - _P0 - _N0;
    if (_M < _N0)
        _Tr::move(_Text + _P0 + _M, _Text + _P0 + _N0, _Rest);
    if (_M == 0 && _N0 == 0)
        return *this;
    const size_type _Num = _Length - _N0 + _M;
    if (!_Grow(_Num, false))
        return *this;
    if (_N0 < _M)
        _Tr::move(_Text + _P0 + _M, _Text + _P0 + _N0, _Rest);
    _Tr::assign(_Text + _P0, _M, _C);
    _Eos(_Num);
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(iterator _F, iterator _L,
                                                              const _E* _F2, const _E* _L2) {
    const size_type _Off = _Pdif(_F, begin());
    // Neither bound is tested for null; a reversed range counts as huge and fails
    // the length check.
    replace(_Off, _Pdif(_L, _F), _F2, static_cast<size_type>(_L2 - _F2));
    // Frozen again: the edit may have moved the string to a new, unfrozen block.
    begin();
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(size_type _P0, size_type _N0,
                                                              const basic_string& _X) {
    return replace(_P0, _N0, _X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(size_type _P0, size_type _N0,
                                                              const _E* _S) {
    return replace(_P0, _N0, _S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(iterator _F, iterator _L,
                                                              const basic_string& _X) {
    const size_type _Off = _Pdif(_F, begin());
    return replace(_Off, _Pdif(_L, _F), _X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(iterator _F, iterator _L,
                                                              const _E* _S, size_type _M) {
    const size_type _Off = _Pdif(_F, begin());
    return replace(_Off, _Pdif(_L, _F), _S, _M);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(iterator _F, iterator _L,
                                                              const _E* _S) {
    const size_type _Off = _Pdif(_F, begin());
    return replace(_Off, _Pdif(_L, _F), _S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::replace(iterator _F, iterator _L,
                                                              size_type _M, _E _C) {
    const size_type _Off = _Pdif(_F, begin());
    return replace(_Off, _Pdif(_L, _F), _M, _C);
}

} // namespace zub
