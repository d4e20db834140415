// The string's storage and sharing: the fields, the block and its share count,
// and the core of the lifecycle (see the layout drawn in basic_string.h).
// Included once, by string.cpp.
//
// One rule runs through this file beside the ones drawn in the header: a string
// never gives its block back, or drops its share of it, before the block that
// replaces it is in hand. A failed allocation then leaves the string exactly as it
// was: text, capacity and share count.
#include <cstdint>
#include <new>
#include <utility>

namespace zub {
namespace {

const unsigned char _Frozen_mark = 255;
// A block is shared only while its count is below this.
const unsigned char _Sharing_limit = 254;
// The five low bits of every rounded capacity, and the largest capacity that an
// assignment of a whole new value keeps.
const unsigned int _Small_capacity = 31;

inline bool _Is_shared(unsigned char _Count) { return _Count != 0 && _Count != _Frozen_mark; }

// One request to the global allocation operator: _R units of text plus the share
// count's unit and the terminator's.
template <class _E>
_E* _Request_block(unsigned int _R) {
    return static_cast<_E*>(::operator new((static_cast<std::size_t>(_R) + 2) * sizeof(_E)));
}

// The text of a new private block with room for _N units (_N <= _Max): _N with
// its five low bits set, or exactly _N when that is too large or its request
// fails. _R receives the capacity obtained. A failure of the request for exactly
// _N reaches the caller.
template <class _E>
_E* _Allocate_text(unsigned int _N, unsigned int _Max, unsigned int& _R) {
    _R = _N | _Small_capacity;
    if (_Max < _R)
        _R = _N;
    _E* _Block;
    try {
        _Block = _Request_block<_E>(_R);
    } catch (const std::bad_alloc&) { // only exhaustion; a forced unwind must go on
        _R = _N;
        _Block = _Request_block<_E>(_R);
    }
    _E* const _Text = _Block + 1;
    reinterpret_cast<unsigned char*>(_Text)[-1] = 0; // private
    return _Text;
}

// Whether _P points into the units (terminator included) of the block whose text
// starts at _Text. Compared as addresses: _P may belong to any other object.
template <class _E>
bool _Points_into(const _E* _P, const _E* _Text, unsigned int _Reserved) {
    const std::uintptr_t _At = reinterpret_cast<std::uintptr_t>(_P);
    const std::uintptr_t _First = reinterpret_cast<std::uintptr_t>(_Text);
    return _Text != nullptr && _First <= _At && _At <= _First + _Reserved * sizeof(_E);
}

} // namespace

template <class _E, class _Tr, class _A>
const typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::npos;

template <class _E, class _Tr, class _A>
const _E* basic_string<_E, _Tr, _A>::_Nullstr() {
    // The static empty terminator: read-only, constant-initialised, exported.
    static const _E _C = 0;
    return &_C;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::_Pdif(const_pointer _P2,
                                                                               const_pointer _P1) {
    // Only _P2 is tested: the iterator of a string without storage is null.
    return _P2 == nullptr ? 0 : static_cast<size_type>(_P2 - _P1);
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::pointer basic_string<_E, _Tr, _A>::_Psum(pointer _P,
                                                                             size_type _N) {
    return _P == nullptr ? nullptr : _P + _N;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::const_pointer basic_string<_E, _Tr, _A>::_Psum(const_pointer _P,
                                                                                   size_type _N) {
    return _P == nullptr ? nullptr : _P + _N;
}

template <class _E, class _Tr, class _A>
unsigned char& basic_string<_E, _Tr, _A>::_Refcnt(const _E* _U) {
    // The byte just before the first unit: byte 0 of a narrow block, byte 1 of a
    // wide one.
    return reinterpret_cast<unsigned char*>(const_cast<_E*>(_U))[-1];
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::_Eos(size_type _N) {
    _Length = _N;
    _Tr::assign(_Text[_N], _E());
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::_Tidy(bool _Built) {
    if (_Built && _Text != nullptr) {
        unsigned char& _Count = _Refcnt(_Text);
        if (_Is_shared(_Count))
            --_Count; // the other owners keep the block
        else
            ::operator delete(_Text - 1);
    }
    _Text = nullptr;
    _Length = 0;
    _Reserved = 0;
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::_Copy(size_type _N) {
    size_type _R;
    _E* const _New = _Allocate_text<_E>(_N, max_size(), _R);
    const size_type _Kept = _Length < _R ? _Length : _R;
    if (_Kept != 0)
        _Tr::copy(_New, _Text, _Kept);
    _Tidy(true);
    _Text = _New;
    _Reserved = _R;
    _Eos(_Kept);
}

template <class _E, class _Tr, class _A>
bool basic_string<_E, _Tr, _A>::_Grow(size_type _N, bool _Trim) {
    if (max_size() < _N)
        _Xlen();
    if (_Text != nullptr && _Is_shared(_Refcnt(_Text))) {
        if (_N == 0) {
            --_Refcnt(_Text);
            _Tidy();
            return false;
        }
        _Copy(_N);
        return true;
    }
    if (_N == 0) {
        if (_Trim)
            _Tidy(true);
        else if (_Text != nullptr)
            _Eos(0);
        return false;
    }
    if (!_Trim) {
        if (_Reserved < _N)
            _Copy(_N);
    } else if (_Small_capacity < _Reserved || _Reserved < _N) {
        // A whole new value follows, so no unit moves to the new block; but the
        // old block goes back only once the new one is in hand.
        size_type _R;
        _E* const _New = _Allocate_text<_E>(_N, max_size(), _R);
        _Tidy(true);
        _Text = _New;
        _Reserved = _R;
        _Eos(0);
    }
    return true;
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::_Split() {
    // The private copy (of capacity _Length | 31) is made before the share is
    // dropped; a shared string without units just leaves the block.
    if (_Text != nullptr && _Is_shared(_Refcnt(_Text)))
        _Grow(_Length);
}

template <class _E, class _Tr, class _A>
void basic_string<_E, _Tr, _A>::_Freeze() {
    _Split();
    if (_Text != nullptr)
        _Refcnt(_Text) = _Frozen_mark;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const _A& _Al) : _Alloc(_Al) {
    _Tidy();
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const basic_string& _X) : _Alloc(_X._Alloc) {
    _Tidy();
    assign(_X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::basic_string(const _E* _S, const _A& _Al) : _Alloc(_Al) {
    _Tidy();
    assign(_S, _Tr::length(_S));
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>::~basic_string() {
    _Tidy(true);
}

// The sharing assignment has its own path for a string given itself.
template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::operator=(const basic_string& _X) {
    return assign(_X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(const basic_string& _X) {
    return assign(_X, 0, npos);
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(const basic_string& _X, size_type _P,
                                                             size_type _M) {
    if (_X._Length < _P)
        _Xran();
    if (_X._Length - _P < _M)
        _M = _X._Length - _P;
    if (this == &_X) {
        // Keep the _M units at _P in this block, the effect of erase(_P + _M)
        // followed by erase(0, _P). Keeping none leaves the block with length 0.
        _Split();
        if (_P + _M < _Length && _Grow(_P + _M))
            _Eos(_P + _M);
        if (0 < _P) {
            _Tr::move(_Text, _Text + _P, _M);
            if (_Grow(_M))
                _Eos(_M);
        }
    } else if (0 < _M && _M == _X._Length && _Refcnt(_X._Text) < _Sharing_limit) {
        // The whole of a non-empty string: take a share of its block. This is the
        // only place where a block becomes shared.
        _Tidy(true);
        _Text = _X._Text;
        _Length = _X._Length;
        _Reserved = _X._Reserved;
        ++_Refcnt(_Text);
    } else if (_Grow(_M, true)) {
        // _X's text is read only now: if _X shared this string's block, the block
        // lives on with _X.
        _Tr::copy(_Text, _X.c_str() + _P, _M);
        _Eos(_M);
    }
    return *this;
}

template <class _E, class _Tr, class _A>
basic_string<_E, _Tr, _A>& basic_string<_E, _Tr, _A>::assign(const _E* _S, size_type _N) {
    if (_N != 0 && _Points_into(_S, _Text, _Reserved) && !_Is_shared(_Refcnt(_Text))) {
        // Units of this string's own block, which the trim rule would either keep
        // (move them to the front in place) or replace (read them into the new
        // block first). A shared block outlives the replacement with its other
        // owners, so that case needs nothing special.
        if (_Reserved <= _Small_capacity && _N <= _Reserved) {
            _Tr::move(_Text, _S, _N);
            _Eos(_N);
        } else {
            // _Value takes the units into a block of its own, then takes this
            // string's old block away with it.
            basic_string _Value;
            _Value.assign(_S, _N);
            std::swap(_Text, _Value._Text);
            std::swap(_Length, _Value._Length);
            std::swap(_Reserved, _Value._Reserved);
        }
        return *this;
    }
    if (_Grow(_N, true)) {
        _Tr::copy(_Text, _S, _N);
        _Eos(_N);
    }
    return *this;
}

template <class _E, class _Tr, class _A>
typename basic_string<_E, _Tr, _A>::size_type basic_string<_E, _Tr, _A>::max_size() const {
    // The block of _Reserved + 2 units must stay within 32 bits of bytes:
    // 0xFFFFFFFD narrow, 0x7FFFFFFD wide.
    return 0xFFFFFFFFu / sizeof(_E) - 2;
}

} // namespace zub
