// SPDX-License-Identifier: BSL-1.0
// The wide traits' scans at every level this processor runs, forced through the
// library's internal switch. Vector faults show at the starts and ends of
// vectors and of the groups of them, with units whose sign or bytes a wrong
// comparison confuses, and as a read or write past a text that ends where its
// page does.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include "platform/internal/cpu.h"
#endif
#include "string/char_traits.h"
#include "string/internal/wide_scan.h"

namespace {

using T = zub::char_traits<unsigned short>;
using zub::detail::scan_level;

class WideScanTest : public ::testing::TestWithParam<scan_level> {
protected:
    void SetUp() override {
        if (!zub::detail::force_scan_level(GetParam()))
            GTEST_SKIP() << "the processor or the build lacks this level";
    }
    void TearDown() override { zub::detail::force_scan_level(zub::detail::best_scan_level()); }
};

// The levels of this processor's architecture, weakest first, by name.
struct named_level {
    scan_level level;
    const char* name;
};
#if defined(__aarch64__)
constexpr named_level all_levels[] = {{scan_level::plain, "plain"}, {scan_level::neon, "neon"}};
#else
constexpr named_level all_levels[] = {
    {scan_level::plain, "plain"}, {scan_level::sse2, "sse2"}, {scan_level::avx2, "avx2"}};
#endif

std::string level_name(const ::testing::TestParamInfo<scan_level>& info) {
    for (const named_level& l : all_levels)
        if (l.level == info.param)
            return l.name;
    return "unknown";
}

std::vector<scan_level> levels() {
    std::vector<scan_level> out;
    for (const named_level& l : all_levels)
        out.push_back(l.level);
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, WideScanTest, ::testing::ValuesIn(levels()), level_name);

// Every length up to a few groups of the widest vectors, and long ones that
// end at each alignment of a group.
std::vector<unsigned> lengths() {
    std::vector<unsigned> out;
    for (unsigned n = 0; n <= 130; ++n)
        out.push_back(n);
    for (unsigned n : {255u, 256u, 257u, 1000u, 4103u})
        out.push_back(n);
    return out;
}

// Every position of a short text; of a long one, the stretches at either end,
// where the first vector, the groups of four, the single vectors and the last
// one meet.
std::vector<unsigned> positions(unsigned n) {
    const unsigned edge = 80;
    std::vector<unsigned> out;
    for (unsigned pos = 0; pos < n; ++pos)
        if (n <= 130 || pos < edge || pos >= n - edge)
            out.push_back(pos);
    return out;
}

// Room for the longest text at every start, with margins on both sides.
class arena {
public:
    // A text start align units (0 to 31) past a 64-byte boundary.
    unsigned short* at(unsigned align) {
        unsigned short* base = units_.data() + margin;
        const auto offset = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(base) % 64);
        return base + (64 - offset) % 64 / 2 + align;
    }
    static const unsigned margin = 64;

private:
    std::vector<unsigned short> units_ = std::vector<unsigned short>(4103 + 4 * margin);
};

TEST_P(WideScanTest, FindReturnsTheFirstMatchInsideTheRange) {
    struct Units {
        unsigned short filler, key;
    };
    // Neighbours that a signed comparison swaps, the extremes, and a key whose
    // bytes the filler holds across its unit boundaries.
    const Units cases[] = {
        {0x7FFF, 0x8000}, {0x8000, 0x7FFF}, {0x0000, 0xFFFF}, {0xFFFF, 0x0000}, {0x6100, 0x0061}};
    arena room;
    for (const Units& u : cases) {
        for (unsigned align = 0; align < 32; ++align) {
            for (unsigned n : lengths()) {
                unsigned short* text = room.at(align);
                std::fill(text - arena::margin, text + n + arena::margin, u.filler);
                text[-1] = text[n] = u.key; // just outside the range: never found
                ASSERT_EQ(T::find(text, n, u.key), nullptr)
                    << std::hex << "key " << u.key << std::dec << ", start " << align << ", count "
                    << n;
                for (unsigned pos : positions(n)) {
                    const bool second = pos + 1 < n; // a later match must not win
                    text[pos] = u.key;
                    if (second)
                        text[pos + 1] = u.key;
                    ASSERT_EQ(T::find(text, n, u.key), text + pos)
                        << std::hex << "key " << u.key << std::dec << ", start " << align
                        << ", count " << n << ", at " << pos;
                    text[pos] = u.filler;
                    if (second)
                        text[pos + 1] = u.filler;
                }
            }
        }
    }
}

TEST_P(WideScanTest, CompareOrdersTheFirstDifferenceAsUnsignedUnits) {
    struct Units {
        unsigned short low, high;
    };
    // Pairs whose signed order, byte order (0x00FF's bytes are FF 00) or
    // extremes a wrong comparison gets backwards.
    const Units cases[] = {{0x7FFF, 0x8000}, {0x0000, 0xFFFF}, {0x00FF, 0x0100}};
    const unsigned short filler = 0x6161;
    arena left_room, right_room;
    for (const Units& u : cases) {
        for (unsigned align = 0; align < 32; ++align) {
            // The right text at the same alignment, one unit off, and half a vector off.
            for (unsigned shift : {0u, 1u, 9u}) {
                for (unsigned n : lengths()) {
                    unsigned short* left = left_room.at(align);
                    unsigned short* right = right_room.at((align + shift) % 32);
                    std::fill(left - arena::margin, left + n + arena::margin, filler);
                    std::fill(right - arena::margin, right + n + arena::margin, filler);
                    // Differences just outside the range, against the order inside it.
                    left[-1] = left[n] = u.high;
                    right[-1] = right[n] = u.low;
                    ASSERT_EQ(T::compare(left, right, n), 0)
                        << "start " << align << ", shift " << shift << ", count " << n;
                    for (unsigned pos : positions(n)) {
                        const bool second = pos + 1 < n; // a later difference the other way
                        left[pos] = u.low;
                        right[pos] = u.high;
                        if (second) {
                            left[pos + 1] = u.high;
                            right[pos + 1] = u.low;
                        }
                        ASSERT_EQ(T::compare(left, right, n), -1)
                            << std::hex << u.low << " against " << u.high << std::dec << ", start "
                            << align << ", shift " << shift << ", count " << n << ", at " << pos;
                        ASSERT_EQ(T::compare(right, left, n), +1);
                        left[pos] = right[pos] = filler;
                        if (second)
                            left[pos + 1] = right[pos + 1] = filler;
                    }
                }
            }
        }
    }
}

// Each level's own compare, reached also below the count from which the traits
// call it: texts that differ in their last unit alone (0x00FF against 0x0100,
// whose bytes disagree), with a difference the other way just past the range,
// at lengths around the vector widths (8 and 16 units) and groups of them, the
// last vector at every offset from the first.
TEST_P(WideScanTest, EachLevelsCompareSeesADifferenceInTheLastUnitAlone) {
    const unsigned fewest = zub::detail::level_vector_units(GetParam());
    std::vector<unsigned> counts;
    for (unsigned width : {8u, 16u})
        for (unsigned vectors : {1u, 2u, 4u, 5u, 8u})
            for (unsigned n : {vectors * width - 1, vectors * width, vectors * width + 1})
                if (n >= fewest)
                    counts.push_back(n);
    const unsigned short filler = 0x6161, low = 0x00FF, high = 0x0100;
    arena left_room, right_room;
    for (unsigned align = 0; align < 32; ++align) {
        for (unsigned shift : {0u, 1u}) {
            for (unsigned n : counts) {
                unsigned short* left = left_room.at(align);
                unsigned short* right = right_room.at((align + shift) % 32);
                std::fill(left - arena::margin, left + n + arena::margin, filler);
                std::fill(right - arena::margin, right + n + arena::margin, filler);
                left[n] = high;
                right[n] = low;
                ASSERT_EQ(zub::detail::level_compare(GetParam(), left, right, n), 0)
                    << "start " << align << ", shift " << shift << ", count " << n;
                left[n - 1] = low;
                right[n - 1] = high;
                ASSERT_EQ(zub::detail::level_compare(GetParam(), left, right, n), -1)
                    << "start " << align << ", shift " << shift << ", count " << n;
                ASSERT_EQ(zub::detail::level_compare(GetParam(), right, left, n), +1)
                    << "start " << align << ", shift " << shift << ", count " << n;
            }
        }
    }
}

TEST_P(WideScanTest, LengthCountsTheUnitsBeforeTheFirstZeroUnit) {
    arena room;
    for (unsigned align = 0; align < 32; ++align) {
        for (unsigned n : lengths()) {
            unsigned short* text = room.at(align);
            // Zero units just before the text, in its first vector: never counted.
            std::fill(text - arena::margin, text, 0);
            // 0x00FF then 0x0100 are the bytes FF 00 00 01: two zero bytes
            // together, across a unit boundary.
            for (unsigned k = 0; k < n; ++k)
                text[k] = k % 2 == 0 ? 0x00FF : 0x0100;
            text[n] = 0;
            std::fill(text + n + 1, text + n + arena::margin, 0x8000);
            ASSERT_EQ(T::length(text), n) << "start " << align;
        }
    }
}

TEST_P(WideScanTest, FillStoresTheRangeAndNothingAroundIt) {
    const unsigned short sentinel = 0x5A5A;
    arena room;
    for (unsigned short ch : {0x0000, 0x00FF, 0x8000, 0xFFFF}) {
        for (unsigned align = 0; align < 32; ++align) {
            for (unsigned n : lengths()) {
                unsigned short* text = room.at(align);
                unsigned short* const from = text - arena::margin;
                unsigned short* const to = text + n + arena::margin;
                std::fill(from, to, sentinel);
                ASSERT_EQ(T::assign(text, n, ch), text);
                for (unsigned short* at = from; at != to; ++at) {
                    const bool inside = at >= text && at < text + n;
                    ASSERT_EQ(*at, inside ? ch : sentinel)
                        << std::hex << "unit " << ch << std::dec << ", start " << align
                        << ", count " << n << ", at " << at - text;
                }
            }
        }
    }
}

// Unit k of a text that starts at any byte address, odd ones too.
void put(unsigned char* text, unsigned k, unsigned short unit) {
    std::memcpy(text + sizeof unit * k, &unit, sizeof unit);
}

// The two texts at every pair of byte offsets within the widest vector, each
// one as the left text and as the right: the left text's address alone decides
// between the aligned vectors and the plain loop (units at an odd address would
// straddle the lanes). UndefinedBehaviorSanitizer stops at any unit read at an
// odd address, so its builds take the even offsets alone.
TEST_P(WideScanTest, CompareTakesTheTextsAtAnyPairOfByteOffsets) {
#if defined(ZUBCPRT_TEST_ALIGNMENT_SANITIZED)
    const unsigned step = 2;
#else
    const unsigned step = 1;
#endif
    const unsigned short filler = 0x6161, low = 0x00FF, high = 0x0100;
    const unsigned longest = 100, vector_bytes = 32; // of the widest vector
    // The first vector alone, single vectors after it, and groups of four.
    const unsigned counts[] = {16, 41, longest};
    struct room {
        alignas(64) unsigned char bytes[2 * (longest + 2) + 2 * vector_bytes];
    } left_room, right_room;
    for (unsigned left_offset = 0; left_offset < vector_bytes; left_offset += step) {
        for (unsigned right_offset = 0; right_offset < vector_bytes; right_offset += step) {
            unsigned char* const left = left_room.bytes + vector_bytes + left_offset;
            unsigned char* const right = right_room.bytes + vector_bytes + right_offset;
            const auto* const l = reinterpret_cast<const unsigned short*>(left);
            const auto* const r = reinterpret_cast<const unsigned short*>(right);
            for (unsigned n : counts) {
                for (unsigned k = 0; k < n; ++k) {
                    put(left, k, filler);
                    put(right, k, filler);
                }
                // Differences just outside the range, against the order inside it.
                put(left - 2, 0, high);
                put(left, n, high);
                put(right - 2, 0, low);
                put(right, n, low);
                ASSERT_EQ(T::compare(l, r, n), 0)
                    << "offsets " << left_offset << " and " << right_offset << ", count " << n;
                for (unsigned pos = 0; pos < n; ++pos) {
                    const bool second = pos + 1 < n; // a later difference the other way
                    put(left, pos, low);
                    put(right, pos, high);
                    if (second) {
                        put(left, pos + 1, high);
                        put(right, pos + 1, low);
                    }
                    ASSERT_EQ(T::compare(l, r, n), -1)
                        << "offsets " << left_offset << " and " << right_offset << ", count " << n
                        << ", at " << pos;
                    ASSERT_EQ(T::compare(r, l, n), +1)
                        << "offsets " << right_offset << " and " << left_offset << ", count " << n
                        << ", at " << pos;
                    put(left, pos, filler);
                    put(right, pos, filler);
                    if (second) {
                        put(left, pos + 1, filler);
                        put(right, pos + 1, filler);
                    }
                }
            }
        }
    }
}

// What the processor reports, read by the compiler's runtime: cpuid, and for
// AVX2 also whether the system saves the AVX registers (xgetbv). Every arm64
// processor has Advanced SIMD, which the compiler assumes (__ARM_NEON).
scan_level reported_level() {
#if defined(__aarch64__) && defined(__ARM_NEON)
    return scan_level::neon;
#elif defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return scan_level::avx2;
    if (__builtin_cpu_supports("sse2"))
        return scan_level::sse2;
#endif
    return scan_level::plain;
}

TEST(ScanLevel, TheFirstLongScanTakesTheWidestLevelTheProcessorRuns) {
#if defined(__x86_64__) || defined(__i386__)
    // Each instruction set as the library reads it, the narrower one too,
    // which a processor with the wider one never falls back to.
    __builtin_cpu_init();
    EXPECT_EQ(zub::platform::runs_sse2(), __builtin_cpu_supports("sse2") != 0);
    EXPECT_EQ(zub::platform::runs_avx2(), __builtin_cpu_supports("avx2") != 0);
#endif
    const scan_level reported = reported_level();
    EXPECT_EQ(zub::detail::best_scan_level(), reported);

    zub::detail::forget_scan_level();
    std::vector<unsigned short> text(100, 0x6161);
    text.back() = 0;
    EXPECT_EQ(T::length(text.data()), 99u);
    EXPECT_EQ(zub::detail::running_scan_level(), reported);

    // Every level up to that one can be forced and then runs; none above it.
    for (scan_level level : levels()) {
        EXPECT_EQ(zub::detail::force_scan_level(level), level <= reported);
        EXPECT_EQ(zub::detail::running_scan_level(), std::min(level, reported));
    }
    zub::detail::forget_scan_level();
}

// One readable and writable page between two inaccessible ones, so that a
// read or write past either end of it faults.
class guarded_page {
public:
    guarded_page() : size_(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        void* map = mmap(nullptr, 3 * size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED)
            return;
        map_ = static_cast<unsigned char*>(map);
        if (mprotect(map_ + size_, size_, PROT_READ | PROT_WRITE) != 0) {
            munmap(map_, 3 * size_);
            map_ = nullptr;
        }
    }
    guarded_page(const guarded_page&) = delete;
    guarded_page& operator=(const guarded_page&) = delete;
    ~guarded_page() {
        if (map_ != nullptr)
            munmap(map_, 3 * size_);
    }
    bool mapped() const { return map_ != nullptr; }
    unsigned short* begin() const { return reinterpret_cast<unsigned short*>(map_ + size_); }
    unsigned short* end() const { return reinterpret_cast<unsigned short*>(map_ + 2 * size_); }
    unsigned units() const { return static_cast<unsigned>(size_ / 2); }

private:
    std::size_t size_;
    unsigned char* map_ = nullptr;
};

// Texts that end at the end of the page, and that start at its start.
std::vector<unsigned> page_lengths() {
    std::vector<unsigned> out;
    for (unsigned n = 0; n <= 130; ++n)
        out.push_back(n);
    for (unsigned n : {1000u, 2047u})
        out.push_back(n);
    return out;
}

TEST_P(WideScanTest, ReadsStayInsideTheTextsPage) {
    guarded_page page, other;
    ASSERT_TRUE(page.mapped() && other.mapped());
    for (unsigned n : page_lengths()) {
        std::fill(page.begin(), page.end(), 0x8000);
        unsigned short* text = page.end() - n;
        EXPECT_EQ(T::find(text, n, 0x7FFF), nullptr) << "count " << n;
        EXPECT_EQ(T::find(page.begin(), n, 0x7FFF), nullptr) << "count " << n;
        if (n != 0) {
            text[n - 1] = 0x7FFF;
            EXPECT_EQ(T::find(text, n, 0x7FFF), text + n - 1) << "count " << n;
        }

        // Each text ending where its page does, or either one a little before.
        std::fill(page.begin(), page.end(), 0x8000);
        std::fill(other.begin(), other.end(), 0x8000);
        for (unsigned shift : {0u, 1u, 9u}) {
            if (n + shift > other.units())
                continue;
            unsigned short* left = page.end() - n;
            unsigned short* right = other.end() - n - shift;
            EXPECT_EQ(T::compare(left, right, n), 0) << "count " << n << ", shift " << shift;
            EXPECT_EQ(T::compare(right, left, n), 0) << "count " << n << ", shift " << shift;
            if (n != 0) {
                right[n - 1] = 0xFFFF;
                EXPECT_EQ(T::compare(left, right, n), -1) << "count " << n << ", shift " << shift;
                EXPECT_EQ(T::compare(right, left, n), +1) << "count " << n << ", shift " << shift;
                right[n - 1] = 0x8000;
            }
        }

        // The terminator in the page's last unit.
        std::fill(page.begin(), page.end(), 0x0100);
        page.end()[-1] = 0;
        EXPECT_EQ(T::length(page.end() - 1 - n), n);
    }
}

TEST_P(WideScanTest, FillStaysInsideTheTextsPage) {
    guarded_page page;
    ASSERT_TRUE(page.mapped());
    auto count = [](const unsigned short* from, const unsigned short* to, unsigned short unit) {
        return static_cast<unsigned>(std::count(from, to, unit));
    };
    for (unsigned n : page_lengths()) {
        std::fill(page.begin(), page.end(), 0x5A5A);
        unsigned short* text = page.end() - n;
        EXPECT_EQ(T::assign(text, n, 0xFFFF), text);
        EXPECT_EQ(count(text, page.end(), 0xFFFF), n) << "count " << n;
        EXPECT_EQ(count(page.begin(), text, 0x5A5A), page.units() - n);
        std::fill(page.begin(), page.end(), 0x5A5A);
        EXPECT_EQ(T::assign(page.begin(), n, 0x8000), page.begin());
        EXPECT_EQ(count(page.begin(), page.begin() + n, 0x8000), n) << "count " << n;
        EXPECT_EQ(count(page.begin() + n, page.end(), 0x5A5A), page.units() - n);
    }
}

} // namespace
