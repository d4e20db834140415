// SPDX-License-Identifier: BSL-1.0
// The wide traits' scans of 16-bit units: find, compare, length and fill.
//
// The host's wide character is 32 bits, so its wcs and wmem routines do not
// apply, and the narrow string's C block routines cannot stand in either: a
// byte search matches across unit boundaries, and a byte compare orders a
// little-endian unit by its low byte first. Long ranges go to vector routines
// (wide_scan.cpp) of the widest instruction set the processor has, chosen on
// the first call on x86 and fixed on arm64, where every processor has Advanced
// SIMD; short ranges, and builds without ZUBCPRT_VECTOR_TRAITS (which the build
// sets for GCC and Clang on x86 and arm64 Linux only), take the plain loops
// below. Internal: included by the string sources and the internal tests, never
// by a public header.
#ifndef ZUBCPRT_STRING_WIDE_SCAN_H
#define ZUBCPRT_STRING_WIDE_SCAN_H

#include "../../platform/internal/runtime.h"

namespace ZUBCPRT_NAMESPACE::detail {

// The instruction sets the scans can run on, weakest first.
#if defined(__aarch64__)
enum class scan_level { plain, neon };
#else
enum class scan_level { plain, sse2, avx2 };
#endif

// The strongest level this processor and this build run.
scan_level best_scan_level();

// Makes every later wide scan run at level, so that the tests can check each
// one; false, changing nothing, when the processor or the build lacks it.
bool force_scan_level(scan_level level);

// The level the long scans run at: the forced one, or the one the first long
// scan chose (chosen here, as that scan does, when none has run).
scan_level running_scan_level();

// Drops a forced or chosen level, so that the next long scan chooses again, as
// the first one of a process does; for the tests of that choice.
void forget_scan_level();

// The compare of a level the build has, without the plain loop that takes the
// short ranges first: for the tests, which reach each level's own routine at
// every count it takes, from level_vector_units(level) up.
int level_compare(scan_level level, const unsigned short* left, const unsigned short* right,
                  unsigned int n);
// The units of one vector of the level: the fewest its routines take (1 for
// the plain loops, which take any count).
unsigned int level_vector_units(scan_level level);

// The plain loops: the whole of the scans without vectors, and the short
// ranges with them, where a loop is done before a vector routine has started.

inline const unsigned short* find_plain(const unsigned short* ptr, unsigned int n,
                                        unsigned short ch) {
    for (; n != 0; ++ptr, --n)
        if (*ptr == ch)
            return ptr;
    return nullptr;
}

inline int compare_plain(const unsigned short* left, const unsigned short* right, unsigned int n) {
    for (; n != 0; ++left, ++right, --n)
        if (*left != *right)
            return *left < *right ? -1 : +1;
    return 0;
}

inline unsigned int length_plain(const unsigned short* ptr) {
    const unsigned short* end = ptr;
    while (*end != 0)
        ++end;
    return static_cast<unsigned int>(end - ptr);
}

inline void fill_plain(unsigned short* ptr, unsigned int n, unsigned short ch) {
    for (; n != 0; ++ptr, --n)
        *ptr = ch;
}

#if defined(ZUBCPRT_VECTOR_TRAITS)

// The scans, in a translation unit of their own (wide_scan.cpp), behind one
// call each. The strings' translation unit is at the compiler's limit for
// inlining: the choice of a level and the plain loops, inlined into every
// member that scans, would take inlining from the members' own steps (growing
// a string by a unit would call its storage step). Only a short fill, such as
// an appended unit, is done in place. The searches are pure (the level chosen
// on a first call is nothing a caller sees), so that a caller's loop need not
// reload what it had read before the call.
__attribute__((pure)) const unsigned short* find_long(const unsigned short* ptr, unsigned int n,
                                                      unsigned short ch);
__attribute__((pure)) int compare_units(const unsigned short* left, const unsigned short* right,
                                        unsigned int n);
__attribute__((pure)) unsigned int length_units(const unsigned short* ptr);
void fill_long(unsigned short* ptr, unsigned int n, unsigned short ch);

// The counts from which find_long and fill_long are called.
const unsigned int long_find_units = 8, long_fill_units = 8;

inline const unsigned short* find_units(const unsigned short* ptr, unsigned int n,
                                        unsigned short ch) {
    return n < long_find_units ? find_plain(ptr, n, ch) : find_long(ptr, n, ch);
}

inline void fill_units(unsigned short* ptr, unsigned int n, unsigned short ch) {
    if (n < long_fill_units)
        fill_plain(ptr, n, ch);
    else
        fill_long(ptr, n, ch);
}

#else

inline const unsigned short* find_units(const unsigned short* ptr, unsigned int n,
                                        unsigned short ch) {
    return find_plain(ptr, n, ch);
}

inline int compare_units(const unsigned short* left, const unsigned short* right, unsigned int n) {
    // memcmp passes over equal units fastest, but orders by bytes, which on a
    // little-endian machine is not the order of the units: it only skips whole
    // equal blocks, long enough that the call costs little per unit, and the
    // loop orders the first unit that differs.
    const unsigned int block_units = 256;
    for (; n >= block_units && std::memcmp(left, right, block_units * sizeof(unsigned short)) == 0;
         left += block_units, right += block_units, n -= block_units) {
    }
    return compare_plain(left, right, n);
}

inline unsigned int length_units(const unsigned short* ptr) { return length_plain(ptr); }

inline void fill_units(unsigned short* ptr, unsigned int n, unsigned short ch) {
    fill_plain(ptr, n, ch);
}

#endif

} // namespace ZUBCPRT_NAMESPACE::detail

#endif
