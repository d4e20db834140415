// SPDX-License-Identifier: BSL-1.0
// The wide scans' vector routines (wide_scan.h) and the choice of a level.
// Without ZUBCPRT_VECTOR_TRAITS only the plain level exists.
#include "internal/wide_scan.h"

#if defined(ZUBCPRT_VECTOR_TRAITS) && defined(__aarch64__)
#include <arm_neon.h>
#elif defined(ZUBCPRT_VECTOR_TRAITS)
#include "../platform/internal/cpu.h"
#endif

namespace ZUBCPRT_NAMESPACE::detail {

#if !defined(ZUBCPRT_VECTOR_TRAITS)

scan_level best_scan_level() { return scan_level::plain; }

bool force_scan_level(scan_level level) { return level == scan_level::plain; }

scan_level running_scan_level() { return scan_level::plain; }

void forget_scan_level() {}

int level_compare(scan_level, const unsigned short* left, const unsigned short* right,
                  unsigned int n) {
    return compare_units(left, right, n);
}

unsigned int level_vector_units(scan_level) { return 1; }

#else

namespace {

// Lanes: a vector of 16-bit units and the few operations the scans need. Each
// mask has two bits per unit (a byte mask of whole-unit results), the first
// unit's lowest.

#if defined(__aarch64__)

#define ZUBCPRT_LANES __attribute__((always_inline)) static inline

// Advanced SIMD, part of every arm64 processor. It has no byte mask of a
// vector: each unit's result keeps its own two bits, and the sum across the
// lanes (addv), of bits that never overlap, is their union.
struct lanes128 {
    typedef uint16x8_t reg;
    static constexpr unsigned int bytes = 16, units = 8, all_bits = 0xFFFF;
    ZUBCPRT_LANES reg splat(unsigned short ch) { return vdupq_n_u16(ch); }
    ZUBCPRT_LANES reg load(const unsigned short* at) { return vld1q_u16(at); }
    ZUBCPRT_LANES reg loadu(const unsigned short* at) { return vld1q_u16(at); }
    ZUBCPRT_LANES void store(unsigned short* at, reg v) { vst1q_u16(at, v); }
    ZUBCPRT_LANES void storeu(unsigned short* at, reg v) { vst1q_u16(at, v); }
    ZUBCPRT_LANES reg same(reg a, reg b) { return vceqq_u16(a, b); }
    ZUBCPRT_LANES reg either(reg a, reg b) { return vorrq_u16(a, b); }
    ZUBCPRT_LANES reg both(reg a, reg b) { return vandq_u16(a, b); }
    ZUBCPRT_LANES unsigned int bits(reg v) {
        const uint16_t unit_bits[8] = {0x3, 0xC, 0x30, 0xC0, 0x300, 0xC00, 0x3000, 0xC000};
        return vaddvq_u16(vandq_u16(v, vld1q_u16(unit_bits)));
    }
};

#else

#define ZUBCPRT_LANES(isa) __attribute__((target(isa), always_inline)) static inline

struct lanes128 {
    typedef __m128i reg;
    static constexpr unsigned int bytes = 16, units = 8, all_bits = 0xFFFF;
    ZUBCPRT_LANES("sse2") reg splat(unsigned short ch) {
        return _mm_set1_epi16(static_cast<short>(ch));
    }
    ZUBCPRT_LANES("sse2") reg load(const unsigned short* at) {
        return _mm_load_si128(reinterpret_cast<const reg*>(at));
    }
    ZUBCPRT_LANES("sse2") reg loadu(const unsigned short* at) {
        return _mm_loadu_si128(reinterpret_cast<const reg*>(at));
    }
    ZUBCPRT_LANES("sse2") void store(unsigned short* at, reg v) {
        _mm_store_si128(reinterpret_cast<reg*>(at), v);
    }
    ZUBCPRT_LANES("sse2") void storeu(unsigned short* at, reg v) {
        _mm_storeu_si128(reinterpret_cast<reg*>(at), v);
    }
    ZUBCPRT_LANES("sse2") reg same(reg a, reg b) { return _mm_cmpeq_epi16(a, b); }
    ZUBCPRT_LANES("sse2") reg either(reg a, reg b) { return _mm_or_si128(a, b); }
    ZUBCPRT_LANES("sse2") reg both(reg a, reg b) { return _mm_and_si128(a, b); }
    ZUBCPRT_LANES("sse2") unsigned int bits(reg v) {
        return static_cast<unsigned int>(_mm_movemask_epi8(v));
    }
};

struct lanes256 {
    typedef __m256i reg;
    static constexpr unsigned int bytes = 32, units = 16, all_bits = 0xFFFFFFFF;
    ZUBCPRT_LANES("avx2") reg splat(unsigned short ch) {
        return _mm256_set1_epi16(static_cast<short>(ch));
    }
    ZUBCPRT_LANES("avx2") reg load(const unsigned short* at) {
        return _mm256_load_si256(reinterpret_cast<const reg*>(at));
    }
    ZUBCPRT_LANES("avx2") reg loadu(const unsigned short* at) {
        return _mm256_loadu_si256(reinterpret_cast<const reg*>(at));
    }
    ZUBCPRT_LANES("avx2") void store(unsigned short* at, reg v) {
        _mm256_store_si256(reinterpret_cast<reg*>(at), v);
    }
    ZUBCPRT_LANES("avx2") void storeu(unsigned short* at, reg v) {
        _mm256_storeu_si256(reinterpret_cast<reg*>(at), v);
    }
    ZUBCPRT_LANES("avx2") reg same(reg a, reg b) { return _mm256_cmpeq_epi16(a, b); }
    ZUBCPRT_LANES("avx2") reg either(reg a, reg b) { return _mm256_or_si256(a, b); }
    ZUBCPRT_LANES("avx2") reg both(reg a, reg b) { return _mm256_and_si256(a, b); }
    ZUBCPRT_LANES("avx2") unsigned int bits(reg v) {
        return static_cast<unsigned int>(_mm256_movemask_epi8(v));
    }
};

#endif

#undef ZUBCPRT_LANES

// The first unit whose two bits are set in a non-zero mask.
inline unsigned int first_unit(unsigned int mask) {
    return static_cast<unsigned int>(__builtin_ctz(mask)) / 2;
}

// The order of two texts that first differ at unit k.
inline int order(const unsigned short* left, const unsigned short* right, std::size_t k) {
    return left[k] < right[k] ? -1 : +1;
}

#define ZUBCPRT_SCAN_OVERREAD __attribute__((no_sanitize("address", "thread")))

#if defined(__aarch64__)

namespace neon {
typedef lanes128 widest;
#define ZUBCPRT_SCAN_TARGET
#include "internal/wide_scan_kernels.tcc"
#undef ZUBCPRT_SCAN_TARGET
} // namespace neon

#else

namespace sse2 {
typedef lanes128 widest;
#define ZUBCPRT_SCAN_TARGET __attribute__((target("sse2")))
#include "internal/wide_scan_kernels.tcc"
#undef ZUBCPRT_SCAN_TARGET
} // namespace sse2

namespace avx2 {
typedef lanes256 widest;
#define ZUBCPRT_SCAN_TARGET __attribute__((target("avx2")))
#include "internal/wide_scan_kernels.tcc"
#undef ZUBCPRT_SCAN_TARGET
} // namespace avx2

#endif

#undef ZUBCPRT_SCAN_OVERREAD

// The shortest ranges that the chosen level scans. A short compare mostly ends
// at its first units (a search's candidate rarely matches), and the plain loop
// has ended before the vectors would have started.
#if defined(__aarch64__)
const unsigned int compare_min_units = 2 * lanes128::units;
#else
const unsigned int compare_min_units = lanes256::units;
#endif
static_assert(long_find_units >= lanes128::units && long_fill_units >= lanes128::units,
              "a vector search or fill starts with a whole vector");

// One level's routines. The vector ones take the counts above, at least.
struct wide_scans {
    const unsigned short* (*find)(const unsigned short*, unsigned int, unsigned short);
    int (*compare)(const unsigned short*, const unsigned short*, unsigned int);
    unsigned int (*length)(const unsigned short*);
    void (*fill)(unsigned short*, unsigned int, unsigned short);
};

constexpr wide_scans plain_scans = {find_plain, compare_plain, length_plain, fill_plain};
#if defined(__aarch64__)
constexpr wide_scans neon_scans = {neon::find, neon::compare, neon::length, neon::fill};
#else
constexpr wide_scans sse2_scans = {sse2::find, sse2::compare, sse2::length, sse2::fill};
constexpr wide_scans avx2_scans = {avx2::find, avx2::compare, avx2::length, avx2::fill};
#endif

// Null until a long scan chooses, and again after forget_scan_level. Relaxed
// loads and stores suffice: every value it takes points to a constant table,
// and threads that choose at once choose alike.
constinit const wide_scans* chosen_scans = nullptr;

#if defined(__aarch64__)

const wide_scans& scans_of(scan_level level) {
    return level == scan_level::neon ? neon_scans : plain_scans;
}

scan_level processor_level() { return scan_level::neon; }

scan_level level_of(const wide_scans* scans) {
    return scans == &neon_scans ? scan_level::neon : scan_level::plain;
}

#else

const wide_scans& scans_of(scan_level level) {
    return level == scan_level::avx2   ? avx2_scans
           : level == scan_level::sse2 ? sse2_scans
                                       : plain_scans;
}

scan_level processor_level() {
    return platform::runs_avx2()   ? scan_level::avx2
           : platform::runs_sse2() ? scan_level::sse2
                                   : scan_level::plain;
}

scan_level level_of(const wide_scans* scans) {
    return scans == &avx2_scans   ? scan_level::avx2
           : scans == &sse2_scans ? scan_level::sse2
                                  : scan_level::plain;
}

#endif

__attribute__((noinline)) const wide_scans& choose_scans() {
    const wide_scans* chosen = &scans_of(processor_level());
    __atomic_store_n(&chosen_scans, chosen, __ATOMIC_RELAXED);
    return *chosen;
}

inline const wide_scans& scans() {
    const wide_scans* chosen = __atomic_load_n(&chosen_scans, __ATOMIC_RELAXED);
    return chosen != nullptr ? *chosen : choose_scans();
}

// Units at an odd address (outside the contract, and harmless to the plain
// loops) would straddle the lanes of aligned vectors.
bool odd(const void* ptr) { return (reinterpret_cast<std::uintptr_t>(ptr) & 1) != 0; }

} // namespace

scan_level best_scan_level() { return processor_level(); }

bool force_scan_level(scan_level level) {
    if (level > processor_level())
        return false;
    __atomic_store_n(&chosen_scans, &scans_of(level), __ATOMIC_RELAXED);
    return true;
}

scan_level running_scan_level() { return level_of(&scans()); }

void forget_scan_level() {
    __atomic_store_n(&chosen_scans, static_cast<const wide_scans*>(nullptr), __ATOMIC_RELAXED);
}

// Short ranges are tested first and alone, so that their loops are known to
// be short (and come unrolled).

int level_compare(scan_level level, const unsigned short* left, const unsigned short* right,
                  unsigned int n) {
    return scans_of(level).compare(left, right, n);
}

unsigned int level_vector_units(scan_level level) {
    switch (level) {
    case scan_level::plain:
        return 1;
#if defined(__aarch64__)
    case scan_level::neon:
        return lanes128::units;
#else
    case scan_level::sse2:
        return lanes128::units;
    case scan_level::avx2:
        return lanes256::units;
#endif
    }
    return 1;
}

const unsigned short* find_long(const unsigned short* ptr, unsigned int n, unsigned short ch) {
    return odd(ptr) ? find_plain(ptr, n, ch) : scans().find(ptr, n, ch);
}

int compare_units(const unsigned short* left, const unsigned short* right, unsigned int n) {
    if (n < compare_min_units)
        return compare_plain(left, right, n);
    return odd(left) ? compare_plain(left, right, n) : scans().compare(left, right, n);
}

unsigned int length_units(const unsigned short* ptr) {
    return odd(ptr) ? length_plain(ptr) : scans().length(ptr);
}

void fill_long(unsigned short* ptr, unsigned int n, unsigned short ch) {
    if (odd(ptr))
        fill_plain(ptr, n, ch);
    else
        scans().fill(ptr, n, ch);
}

#endif

} // namespace ZUBCPRT_NAMESPACE::detail
