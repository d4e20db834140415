// The remaining constructors and assignments, and size and capacity.
// Included once, by string.cpp.
//
// Each is a short composition of the storage members and of the editing workers;
// what the composition settles is which rule applies: whole-value assignments
// trim a large block, the range forms freeze and never trim, resize and reserve
// keep what they can.

namespace zub {

// Constructors: the allocator first, then no storage, then one assignment. A
// constructor that raises leaves nothing behind: every assignment raises before
// it takes a block.

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const basic_string& _X, size_type _P, size_type _M,
                                        const _A& _Al)
    : _Alloc(_Al) {
    _Tidy(false);
    assign(_X, _P, _M);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const _E* _S, size_type _N, const _A& _Al) : _Alloc(_Al) {
    _Tidy(false);
    assign(_S, _N);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(size_type _N, _E _C, const _A& _Al) : _Alloc(_Al) {
    _Tidy(false);
    assign(_N, _C);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const _E* _F, const _E* _L, const _A& _Al) : _Alloc(_Al) {
    _Tidy(false);
    assign(_F, _L);
}

// Assignments

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator=(const _E* _S) {
    return assign(_S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator=(_E _C) {
    return assign(1, _C);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(const _E* _S) {
    return assign(_S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(size_type _N, _E _C) {
    if (_N == npos)
        _Xlen();
    // A whole new value: trimmed like the other whole-value assignments.
    if (_Grow(_N, true)) {
        _Tr::assign(_Text, _N, _C);
        _Eos(_N);
    }
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(const _E* _F, const _E* _L) {
    // Frozen first, so that begin() and end() below name the block the replace
    // works in; the replace freezes again after any reallocation.
    _Freeze();
    return replace(begin(), end(), _F, _L);
}

// Size and capacity

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::resize(size_type _N, _E _C) {
    if (_Length < _N)
        append(_N - _Length, _C);
    else
        erase(_N, npos);
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::resize(size_type _N) {
    resize(_N, _E());
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::reserve(size_type _N) {
    // Never shrinks, and within the capacity leaves sharing and freezing alone.
    if (_Reserved < _N)
        _Grow(_N, false);
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::swap(basic_string& _X) {
    // Allocators are interchangeable, so the blocks change hands directly, with
    // their share counts and frozen marks; _Alloc stays with each object.
    _E* const _Text0 = _Text;
    const size_type _Length0 = _Length;
    const size_type _Reserved0 = _Reserved;
    _Text = _X._Text;
    _Length = _X._Length;
    _Reserved = _X._Reserved;
    _X._Text = _Text0;
    _X._Length = _Length0;
    _X._Reserved = _Reserved0;
}

template <class _E, class _Tr, class _A>
_A basic_string<_E, _Tr, _A>::get_allocator() const {
    return _Alloc;
}

} // namespace zub
