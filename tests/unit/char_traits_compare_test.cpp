// SPDX-License-Identifier: BSL-1.0
// The traits compare over long ranges, where the wide compare skips equal
// blocks and then works on groups of units: every short length, long lengths
// around the block edges, the first difference at each edge and in the last
// unit, and unaligned starts, against a plain walk.
#include <gtest/gtest.h>

#include <type_traits>
#include <vector>

#include "zubcprt.h"

namespace {

template <class C>
struct TraitsCompareTest : ::testing::Test {};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(TraitsCompareTest, UnitTypes);

// The sign of the first difference, the units taken as unsigned numbers.
template <class C>
int plain_compare(const C* p, const C* q, unsigned n) {
    using U = std::make_unsigned_t<C>;
    for (unsigned i = 0; i < n; ++i)
        if (p[i] != q[i])
            return U(p[i]) < U(q[i]) ? -1 : +1;
    return 0;
}

TYPED_TEST(TraitsCompareTest, OrdersByTheFirstDifferingUnitWithinTheCountOnly) {
    using C = TypeParam;
    using T = zub::char_traits<C>;
    // Pairs whose byte order differs from their unit order on a little-endian
    // machine (0x0100 against 0x00FF), and high units that a signed compare
    // would put first.
    struct Pair {
        unsigned low, high;
    };
    const std::vector<Pair> pairs =
        sizeof(C) == 1
            ? std::vector<Pair>{{0x41, 0x42}, {0x7F, 0x80}, {0x00, 0xFF}}
            : std::vector<Pair>{
                  {0x00FF, 0x0100}, {0x7FFF, 0x8000}, {0x0000, 0xFFFF}, {0x6100, 0x6101}};
    const unsigned total = 80;
    const C filler = C(sizeof(C) == 1 ? 'a' : 0x6161);
    for (const Pair& pair : pairs) {
        for (unsigned at = 0; at <= total; ++at) {
            std::vector<C> p(total, filler), q(total, filler);
            if (at < total) {
                p[at] = C(pair.low);
                q[at] = C(pair.high);
            }
            if (at + 1 < total)
                q[at + 1] = C(pair.low); // a later difference the other way
            for (unsigned from : {0u, 1u, 7u}) {
                for (unsigned n = 0; from + n <= total && n <= 70; ++n) {
                    const C* a = p.data() + from;
                    const C* b = q.data() + from;
                    const int want = plain_compare(a, b, n);
                    const int r = T::compare(a, b, n), back = T::compare(b, a, n);
                    ASSERT_EQ((r > 0) - (r < 0), want)
                        << "difference at " << at << ", from " << from << ", count " << n;
                    ASSERT_EQ((back > 0) - (back < 0), -want);
                    if (sizeof(C) == 2) { // the wide compare gives exactly -1, 0 or +1
                        ASSERT_EQ(r, want);
                        ASSERT_EQ(back, -want);
                    }
                }
            }
        }
    }
}

TYPED_TEST(TraitsCompareTest, FindsTheFirstDifferenceAroundTheEdgesOfLongBlocks) {
    using C = TypeParam;
    using T = zub::char_traits<C>;
    const C filler = C(sizeof(C) == 1 ? 'a' : 0x6161);
    // 0x00FF and 0x0100: byte order and unit order disagree.
    const C low = C(sizeof(C) == 1 ? 0x7F : 0x00FF), high = C(sizeof(C) == 1 ? 0x80 : 0x0100);
    const unsigned total = 1040;
    for (unsigned n : {255u, 256u, 257u, 511u, 512u, 513u, 1024u, 1031u}) {
        for (unsigned at :
             {0u, 7u, 8u, 31u, 32u, 255u, 256u, 257u, 511u, 512u, 768u, 1023u, 1030u}) {
            if (at >= n)
                continue;
            for (unsigned from : {0u, 1u, 7u}) {
                std::vector<C> p(total, filler), q(total, filler);
                p[from + at] = high;
                q[from + at] = low;
                if (at + 1 < n)
                    q[from + n - 1] = C(filler + 1); // a later difference the other way
                p[from + n] = C(0);                  // beyond the count: never decides
                const int r = T::compare(p.data() + from, q.data() + from, n);
                const int back = T::compare(q.data() + from, p.data() + from, n);
                EXPECT_GT(r, 0) << "count " << n << ", at " << at << ", from " << from;
                EXPECT_LT(back, 0);
                if (sizeof(C) == 2) { // exactly -1 or +1
                    EXPECT_EQ(r, +1);
                    EXPECT_EQ(back, -1);
                }
                q[from + at] = high;
                if (at + 1 < n)
                    p[from + n - 1] = q[from + n - 1];
                EXPECT_EQ(T::compare(p.data() + from, q.data() + from, n), 0);
            }
        }
    }
}

} // namespace
