// The character traits. Included once, by string.cpp: in the strings' own
// translation unit the small traits (a unit stored, a block copied) are inlined
// into the string members instead of being called out of line.
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zub {

// The C block routines may not be handed null pointers, not even with a count
// of 0, so every routine answers a zero count before calling one.

char_traits<char>& char_traits<char>::operator=(const char_traits&) { return *this; }

void char_traits<char>::assign(char_type& _X, const char_type& _Y) { _X = _Y; }

char* char_traits<char>::assign(char_type* _P, unsigned int _N, const char_type& _C) {
    return _N == 0 ? _P : static_cast<char*>(std::memset(_P, _C, _N));
}

bool char_traits<char>::eq(const char_type& _X, const char_type& _Y) { return _X == _Y; }

bool char_traits<char>::lt(const char_type& _X, const char_type& _Y) {
    return static_cast<signed char>(_X) < static_cast<signed char>(_Y);
}

int char_traits<char>::compare(const char_type* _P, const char_type* _Q, unsigned int _N) {
    return _N == 0 ? 0 : std::memcmp(_P, _Q, _N);
}

unsigned int char_traits<char>::length(const char_type* _P) {
    return static_cast<unsigned int>(std::strlen(_P));
}

char* char_traits<char>::copy(char_type* _D, const char_type* _S, unsigned int _N) {
    return _N == 0 ? _D : static_cast<char*>(std::memcpy(_D, _S, _N));
}

const char* char_traits<char>::find(const char_type* _P, unsigned int _N, const char_type& _C) {
    return _N == 0 ? nullptr : static_cast<const char*>(std::memchr(_P, _C, _N));
}

char* char_traits<char>::move(char_type* _D, const char_type* _S, unsigned int _N) {
    return _N == 0 ? _D : static_cast<char*>(std::memmove(_D, _S, _N));
}

char char_traits<char>::to_char_type(const int_type& _I) { return static_cast<char>(_I); }

int char_traits<char>::to_int_type(const char_type& _C) { return static_cast<unsigned char>(_C); }

bool char_traits<char>::eq_int_type(const int_type& _X, const int_type& _Y) { return _X == _Y; }

int char_traits<char>::eof() { return -1; }

int char_traits<char>::not_eof(const int_type& _I) { return _I == eof() ? 0 : _I; }

// The wide routines work on 16-bit units themselves: the host's wide character
// is 32 bits, so its wcs and wmem routines do not apply. Where the result cannot
// differ, they hand whole byte blocks to the C block routines, which are as fast
// per byte as the narrow string's.

typedef char_traits<unsigned short> _Wtraits;

_Wtraits& _Wtraits::operator=(const char_traits&) { return *this; }

void _Wtraits::assign(char_type& _X, const char_type& _Y) { _X = _Y; }

unsigned short* _Wtraits::assign(char_type* _P, unsigned int _N, const char_type& _C) {
    for (unsigned int _K = 0; _K < _N; ++_K)
        _P[_K] = _C;
    return _P;
}

bool _Wtraits::eq(const char_type& _X, const char_type& _Y) { return _X == _Y; }

bool _Wtraits::lt(const char_type& _X, const char_type& _Y) { return _X < _Y; }

int _Wtraits::compare(const char_type* _P, const char_type* _Q, unsigned int _N) {
    // memcmp passes over equal units fastest (with the machine's widest loads),
    // but orders by bytes, which on a little-endian machine is not the order of
    // the units: it only skips whole equal blocks, and the steps below locate the
    // first differing unit and order that one. The blocks are long, so that the
    // call costs little per unit, and the one that differs is read twice.
    const unsigned int _Block = 256;
    for (; _N >= _Block && std::memcmp(_P, _Q, _Block * sizeof(char_type)) == 0;
         _P += _Block, _Q += _Block, _N -= _Block) {
    }
#if defined(__SSE2__)
    // Eight whole units at once, as find does, four blocks per test while all are
    // equal, and never a load beyond the _N units.
    auto _Same = [](const char_type* _A, const char_type* _B) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(_A)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(_B)));
    };
    for (; _N >= 32; _P += 32, _Q += 32, _N -= 32) {
        const __m128i _All =
            _mm_and_si128(_mm_and_si128(_Same(_P, _Q), _Same(_P + 8, _Q + 8)),
                          _mm_and_si128(_Same(_P + 16, _Q + 16), _Same(_P + 24, _Q + 24)));
        if (_mm_movemask_epi8(_All) != 0xFFFF)
            break; // the blocks below find which unit
    }
    for (; _N >= 8; _P += 8, _Q += 8, _N -= 8) {
        const unsigned _Diff = static_cast<unsigned>(_mm_movemask_epi8(_Same(_P, _Q))) ^ 0xFFFFu;
        if (_Diff != 0) {
            // Two mask bits per unit.
            const unsigned _K = static_cast<unsigned>(__builtin_ctz(_Diff)) / 2;
            return _P[_K] < _Q[_K] ? -1 : +1;
        }
    }
#endif
    for (; _N != 0; ++_P, ++_Q, --_N)
        if (*_P != *_Q)
            return *_P < *_Q ? -1 : +1;
    return 0;
}

unsigned int _Wtraits::length(const char_type* _P) {
    const char_type* _Q = _P;
    while (*_Q != 0)
        ++_Q;
    return static_cast<unsigned int>(_Q - _P);
}

unsigned short* _Wtraits::copy(char_type* _D, const char_type* _S, unsigned int _N) {
    return _N == 0 ? _D : static_cast<char_type*>(std::memcpy(_D, _S, _N * sizeof(char_type)));
}

const unsigned short* _Wtraits::find(const char_type* _P, unsigned int _N, const char_type& _C) {
#if defined(__SSE2__)
    // A unit at a time is over twenty times slower per byte than the narrow
    // string's memchr. Compare eight whole units at once instead (never bytes:
    // a byte search would match across unit boundaries), four blocks per test
    // while nothing is found, and never load beyond the _N units.
    const __m128i _Key = _mm_set1_epi16(static_cast<short>(_C));
    auto _Hits = [&_Key](const char_type* _Q) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(_Q)), _Key);
    };
    for (; _N >= 32; _P += 32, _N -= 32) {
        const __m128i _Any = _mm_or_si128(_mm_or_si128(_Hits(_P), _Hits(_P + 8)),
                                          _mm_or_si128(_Hits(_P + 16), _Hits(_P + 24)));
        if (_mm_movemask_epi8(_Any) != 0)
            break; // the blocks below find which unit
    }
    for (; _N >= 8; _P += 8, _N -= 8) {
        const unsigned _Mask = static_cast<unsigned>(_mm_movemask_epi8(_Hits(_P)));
        if (_Mask != 0)
            return _P + __builtin_ctz(_Mask) / 2; // two mask bits per unit
    }
#endif
    for (; _N != 0; ++_P, --_N)
        if (*_P == _C)
            return _P;
    return nullptr;
}

unsigned short* _Wtraits::move(char_type* _D, const char_type* _S, unsigned int _N) {
    // The unit move copies backwards exactly when the destination starts inside
    // the source; memmove chooses the same direction, so the result is the same.
    return _N == 0 ? _D : static_cast<char_type*>(std::memmove(_D, _S, _N * sizeof(char_type)));
}

unsigned short _Wtraits::to_char_type(const int_type& _I) { return _I; }

unsigned short _Wtraits::to_int_type(const char_type& _C) { return _C; }

bool _Wtraits::eq_int_type(const int_type& _X, const int_type& _Y) { return _X == _Y; }

unsigned short _Wtraits::eof() { return 0xFFFF; }

unsigned short _Wtraits::not_eof(const int_type& _I) { return _I == eof() ? 0 : _I; }

} // namespace zub
