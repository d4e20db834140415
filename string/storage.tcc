// The string's storage and sharing: the fields, the block and its share count,
// and the core of the lifecycle (see the layout drawn in basic_string.h).
// Included once, by string.cpp.

namespace zub {

template <class _E, class _Tr, class _A>
const typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::npos;

template <class _E, class _Tr, class _A>
const _E* basic_string<_E, _Tr, _A>::_Nullstr() {
    // The static empty terminator: read-only, constant-initialised, exported.
    static const _E _C = 0;
    return &_C;
}

} // namespace zub
