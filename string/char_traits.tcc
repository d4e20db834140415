// The character traits. They are compiled in the strings' own translation unit,
// so that the small ones (a unit stored, a block copied) are inlined into the
// string members instead of being called out of line.
#ifndef ZUBCPRT_STRING_CHAR_TRAITS_TCC
#define ZUBCPRT_STRING_CHAR_TRAITS_TCC

#include "../platform/runtime.h"
#include "char_traits.h"

namespace ZUBCPRT_NAMESPACE {

// The C block routines may not be handed null pointers, not even with a count
// of 0, so every routine answers a zero count before calling one.

char_traits<char>& char_traits<char>::operator=(const char_traits&) { return *this; }

void char_traits<char>::assign(char_type& dst, const char_type& ch) { dst = ch; }

char* char_traits<char>::assign(char_type* ptr, unsigned int n, const char_type& ch) {
    return n == 0 ? ptr : static_cast<char*>(std::memset(ptr, ch, n));
}

bool char_traits<char>::eq(const char_type& left, const char_type& right) { return left == right; }

bool char_traits<char>::lt(const char_type& left, const char_type& right) {
    return static_cast<signed char>(left) < static_cast<signed char>(right);
}

int char_traits<char>::compare(const char_type* left, const char_type* right, unsigned int n) {
    return n == 0 ? 0 : std::memcmp(left, right, n);
}

unsigned int char_traits<char>::length(const char_type* ptr) {
    return static_cast<unsigned int>(std::strlen(ptr));
}

char* char_traits<char>::copy(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char*>(std::memcpy(dst, src, n));
}

const char* char_traits<char>::find(const char_type* ptr, unsigned int n, const char_type& ch) {
    return n == 0 ? nullptr : static_cast<const char*>(std::memchr(ptr, ch, n));
}

char* char_traits<char>::move(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char*>(std::memmove(dst, src, n));
}

char char_traits<char>::to_char_type(const int_type& value) { return static_cast<char>(value); }

int char_traits<char>::to_int_type(const char_type& ch) { return static_cast<unsigned char>(ch); }

bool char_traits<char>::eq_int_type(const int_type& left, const int_type& right) {
    return left == right;
}

int char_traits<char>::eof() { return -1; }

int char_traits<char>::not_eof(const int_type& value) { return value == eof() ? 0 : value; }

// The wide routines work on 16-bit units themselves: the host's wide character
// is 32 bits, so its wcs and wmem routines do not apply. Where the result cannot
// differ, they hand whole byte blocks to the C block routines, which are as fast
// per byte as the narrow string's.

typedef char_traits<unsigned short> wide_traits;

wide_traits& wide_traits::operator=(const char_traits&) { return *this; }

void wide_traits::assign(char_type& dst, const char_type& ch) { dst = ch; }

unsigned short* wide_traits::assign(char_type* ptr, unsigned int n, const char_type& ch) {
    for (unsigned int k = 0; k < n; ++k)
        ptr[k] = ch;
    return ptr;
}

bool wide_traits::eq(const char_type& left, const char_type& right) { return left == right; }

bool wide_traits::lt(const char_type& left, const char_type& right) { return left < right; }

int wide_traits::compare(const char_type* left, const char_type* right, unsigned int n) {
    // memcmp passes over equal units fastest (with the machine's widest loads),
    // but orders by bytes, which on a little-endian machine is not the order of
    // the units: it only skips whole equal blocks, and the steps below locate the
    // first differing unit and order that one. The blocks are long, so that the
    // call costs little per unit, and the one that differs is read twice.
    const unsigned int block_units = 256;
    for (; n >= block_units && std::memcmp(left, right, block_units * sizeof(char_type)) == 0;
         left += block_units, right += block_units, n -= block_units) {
    }
#if defined(ZUBCPRT_SSE2_INTRINSICS)
    // Eight whole units at once, as find does, four blocks per test while all are
    // equal, and never a load beyond the n units.
    auto same = [](const char_type* a, const char_type* b) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    };
    for (; n >= 32; left += 32, right += 32, n -= 32) {
        const __m128i all =
            _mm_and_si128(_mm_and_si128(same(left, right), same(left + 8, right + 8)),
                          _mm_and_si128(same(left + 16, right + 16), same(left + 24, right + 24)));
        if (_mm_movemask_epi8(all) != 0xFFFF)
            break; // the blocks below find which unit
    }
    for (; n >= 8; left += 8, right += 8, n -= 8) {
        const unsigned diff = static_cast<unsigned>(_mm_movemask_epi8(same(left, right))) ^ 0xFFFFu;
        if (diff != 0) {
            // Two mask bits per unit.
            const unsigned k = static_cast<unsigned>(__builtin_ctz(diff)) / 2;
            return left[k] < right[k] ? -1 : +1;
        }
    }
#endif
    for (; n != 0; ++left, ++right, --n)
        if (*left != *right)
            return *left < *right ? -1 : +1;
    return 0;
}

unsigned int wide_traits::length(const char_type* ptr) {
    const char_type* end = ptr;
    while (*end != 0)
        ++end;
    return static_cast<unsigned int>(end - ptr);
}

unsigned short* wide_traits::copy(char_type* dst, const char_type* src, unsigned int n) {
    return n == 0 ? dst : static_cast<char_type*>(std::memcpy(dst, src, n * sizeof(char_type)));
}

const unsigned short* wide_traits::find(const char_type* ptr, unsigned int n, const char_type& ch) {
#if defined(ZUBCPRT_SSE2_INTRINSICS)
    // A unit at a time is over twenty times slower per byte than the narrow
    // string's memchr. Compare eight whole units at once instead (never bytes:
    // a byte search would match across unit boundaries), four blocks per test
    // while nothing is found, and never load beyond the n units.
    const __m128i key = _mm_set1_epi16(static_cast<short>(ch));
    auto hits = [&key](const char_type* at) {
        return _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), key);
    };
    for (; n >= 32; ptr += 32, n -= 32) {
        const __m128i any = _mm_or_si128(_mm_or_si128(hits(ptr), hits(ptr + 8)),
                                         _mm_or_si128(hits(ptr + 16), hits(ptr + 24)));
        if (_mm_movemask_epi8(any) != 0)
            break; // the blocks below find which unit
    }
    for (; n >= 8; ptr += 8, n -= 8) {
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits(ptr)));
        if (mask != 0)
            return ptr + __builtin_ctz(mask) / 2; // two mask bits per unit
    }
#endif
    for (; n != 0; ++ptr, --n)
        if (*ptr == ch)
            return ptr;
    return nullptr;
}

unsigned short* wide_traits::move(char_type* dst, const char_type* src, unsigned int n) {
    // The unit move copies backwards exactly when the destination starts inside
    // the source; memmove chooses the same direction, so the result is the same.
    return n == 0 ? dst : static_cast<char_type*>(std::memmove(dst, src, n * sizeof(char_type)));
}

unsigned short wide_traits::to_char_type(const int_type& value) { return value; }

unsigned short wide_traits::to_int_type(const char_type& ch) { return ch; }

bool wide_traits::eq_int_type(const int_type& left, const int_type& right) { return left == right; }

unsigned short wide_traits::eof() { return 0xFFFF; }

unsigned short wide_traits::not_eof(const int_type& value) { return value == eof() ? 0 : value; }

} // namespace ZUBCPRT_NAMESPACE

#endif
