// SPDX-License-Identifier: BSL-1.0
// The traits find over long ranges, where the wide scan works on blocks of
// units: every length and every position of the sought unit around the block
// edges, against a plain scan.
#include <gtest/gtest.h>

#include <vector>

#include "zubcprt.h"

namespace {

template <class C>
struct TraitsFindTest : ::testing::Test {};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(TraitsFindTest, UnitTypes);

TYPED_TEST(TraitsFindTest, FindsTheFirstWholeUnitWithinTheCountOnly) {
    using C = TypeParam;
    using T = zub::char_traits<C>;
    // For the wide string, 0x6161 is the bytes of "aa" straddling two units,
    // and 0x0061 is 'a': neither may match the other's bytes.
    const C filler = C(sizeof(C) == 1 ? 'a' : 0x6100), key = C(sizeof(C) == 1 ? 'z' : 0x0061);
    const C lookalike = C(sizeof(C) == 1 ? 'y' : 0x6161);
    const unsigned total = 100;
    std::vector<C> text(total + 1, filler);
    for (unsigned at = 0; at <= total; ++at) {
        std::vector<C> t = text;
        if (at < total)
            t[at] = key;
        if (at + 1 < total)
            t[at + 1] = key; // a second match after the first
        t[total] = key;      // beyond every count below: never found
        for (unsigned from : {0u, 1u, 7u}) {
            for (unsigned n = 0; from + n <= total; ++n) {
                const C* want = nullptr;
                for (unsigned i = from; i < from + n && want == nullptr; ++i)
                    if (t[i] == key)
                        want = t.data() + i;
                ASSERT_EQ(T::find(t.data() + from, n, key), want)
                    << "key at " << at << ", from " << from << ", count " << n;
                ASSERT_EQ(T::find(t.data() + from, n, lookalike), nullptr);
            }
        }
    }
}

} // namespace
