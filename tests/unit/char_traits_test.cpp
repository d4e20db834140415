// SPDX-License-Identifier: BSL-1.0
// The character traits of both unit types, run from one table of cases.
#include <gtest/gtest.h>

#include <vector>

#include "zubcprt.h"

namespace {

// Each typed test runs once for char and once for unsigned short, and picks its expected values by
// the size of the unit where the two differ. The tables hold plain unsigned numbers, which are
// narrowed to the unit type just before the traits are called. Results are checked by sign, by
// value or by returned pointer, and the writing functions also by the whole buffer afterwards. The
// last test is untyped and looks at the traits and allocator objects themselves.
template <class C>
struct TraitsTest : ::testing::Test {
    using T = zub::char_traits<C>;
    static std::vector<C> units(std::initializer_list<unsigned> values) {
        std::vector<C> out;
        for (unsigned v : values)
            out.push_back(static_cast<C>(v));
        return out;
    }
};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(TraitsTest, UnitTypes);

TYPED_TEST(TraitsTest, CompareOrdersUnitsAsUnsignedAndStopsAtTheCount) {
    using T = typename TestFixture::T;
    struct Case {
        std::vector<unsigned> p, q;
        unsigned n;
        int sign;
    };
    // Only the top bit is set. As a signed char 0x80 is -128, so a signed compare would put it
    // before 0x41 and fail the first two cases.
    const unsigned high = sizeof(TypeParam) == 1 ? 0x80 : 0x8000;
    const std::vector<Case> cases = {
        {{0x41}, {high}, 1, -1},      {{high}, {0x41}, 1, +1}, {{1, 2, 3}, {1, 2, 4}, 3, -1},
        {{1, 2, 3}, {1, 2, 4}, 2, 0}, {{9}, {1}, 0, 0},        {{0, 5}, {0, 5}, 2, 0},
    };
    for (const Case& c : cases) {
        std::vector<TypeParam> p, q;
        for (unsigned v : c.p)
            p.push_back(static_cast<TypeParam>(v));
        for (unsigned v : c.q)
            q.push_back(static_cast<TypeParam>(v));
        const int r = T::compare(p.data(), q.data(), c.n);
        // Reduces the result to -1, 0 or +1, because the narrow compare is held only to the sign:
        // a result of 5 counts as +1.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << "n=" << c.n;
        if (sizeof(TypeParam) == 2) { // the wide compare gives exactly -1, 0 or +1
            EXPECT_EQ(r, c.sign);
        }
    }
}

TYPED_TEST(TraitsTest, LongCompareFindsTheFirstDifferenceBeyondWholeBlocks) {
    using T = typename TestFixture::T;
    std::vector<TypeParam> p(200, 7), q(200, 7);
    for (unsigned at : {0u, 31u, 32u, 33u, 64u, 199u}) {
        std::vector<TypeParam> a = p, b = q;
        a[at] = 9;
        b[at] = 8;
        b[at == 199 ? 0 : 199] = 1; // a later difference the other way must not decide
        EXPECT_GT(T::compare(a.data(), b.data(), 200), 0) << at;
        EXPECT_LT(T::compare(b.data(), a.data(), 200), 0) << at;
    }
    // The loop changed only the copies, so these are still 200 equal units.
    EXPECT_EQ(T::compare(p.data(), q.data(), 200), 0);
}

TYPED_TEST(TraitsTest, LtOfTheNarrowUnitIsSignedAndOfTheWideUnsigned) {
    using T = typename TestFixture::T;
    const TypeParam high = static_cast<TypeParam>(sizeof(TypeParam) == 1 ? 0x80 : 0x8000);
    const TypeParam a = 0x41;
    // The expected value is the size test itself: false for the wide unit, where 0x8000 is 32768.
    // For char this is the opposite of compare, which orders 0x80 after 0x41.
    EXPECT_EQ(T::lt(high, a), sizeof(TypeParam) == 1); // -128 < 65 for char
    EXPECT_FALSE(T::lt(a, a));
    EXPECT_TRUE(T::eq(a, a));
}

TYPED_TEST(TraitsTest, EndOfFileAndIntegerConversions) {
    using T = typename TestFixture::T;
    const TypeParam all_ones = static_cast<TypeParam>(-1);
    if (sizeof(TypeParam) == 1) {
        // The unit must widen without its sign. If 0xFF became -1, it could not be told from
        // end-of-file.
        EXPECT_EQ(T::to_int_type(all_ones), 255);
        EXPECT_FALSE(T::eq_int_type(T::to_int_type(all_ones), T::eof()));
        EXPECT_EQ(static_cast<int>(T::eof()), -1);
    } else {
        EXPECT_TRUE(T::eq_int_type(T::to_int_type(all_ones), T::eof())); // 0xFFFF is eof
        EXPECT_EQ(static_cast<int>(T::eof()), 0xFFFF);
    }
    // End-of-file has to become some other value, here 0, while 65 passes through unchanged.
    EXPECT_EQ(T::not_eof(T::eof()), 0);
    EXPECT_EQ(T::not_eof(65), 65);
    EXPECT_EQ(T::to_char_type(T::to_int_type(0x41)), 0x41);
}

TYPED_TEST(TraitsTest, LengthFindAssignCopy) {
    using T = typename TestFixture::T;
    auto text = TestFixture::units({5, 6, 5, 0, 5});
    EXPECT_EQ(T::length(text.data()), 3u);
    EXPECT_EQ(T::length(text.data() + 3), 0u);
    const TypeParam five = 5, six = 6, nine = 9;
    EXPECT_EQ(T::find(text.data(), 5, six), text.data() + 1);
    // The search starts past the 5 at index 0, so the match is the one at index 2.
    EXPECT_EQ(T::find(text.data() + 1, 4, five), text.data() + 2);
    EXPECT_EQ(T::find(text.data(), 0, five), nullptr); // a zero count finds nothing
    EXPECT_EQ(T::find(text.data(), 5, nine), nullptr);
    const TypeParam zero = 0;
    EXPECT_EQ(T::find(text.data(), 5, zero), text.data() + 3); // bounded by the count only

    // The units around the written range act as guards: assigning three from index 1 must leave
    // indexes 0, 4 and 5 at 1.
    std::vector<TypeParam> dst(6, 1);
    EXPECT_EQ(T::assign(dst.data() + 1, 3, nine), dst.data() + 1);
    EXPECT_EQ(dst, TestFixture::units({1, 9, 9, 9, 1, 1}));
    EXPECT_EQ(T::assign(dst.data(), 0, five), dst.data());
    EXPECT_EQ(T::copy(dst.data(), text.data(), 2), dst.data());
    EXPECT_EQ(dst, TestFixture::units({5, 6, 9, 9, 1, 1}));
    // With a count of 0 a null source is accepted, and the destination still comes back.
    EXPECT_EQ(T::copy(dst.data(), nullptr, 0), dst.data());
    TypeParam one = 1;
    T::assign(one, nine);
    EXPECT_EQ(one, nine);
}

TYPED_TEST(TraitsTest, MoveIsSafeForOverlapInBothDirections) {
    using T = typename TestFixture::T;
    struct Case {
        unsigned from, to, n;
        std::vector<unsigned> expected;
    };
    // In the first case a plain front-to-back copy would overwrite units before reading them and
    // give 1, 1, 1, 1, 1.
    const std::vector<Case> cases = {
        {0, 1, 4, {1, 1, 2, 3, 4}}, // backward copy: the destination starts inside the source
        {1, 0, 4, {2, 3, 4, 5, 5}},
        {0, 0, 5, {1, 2, 3, 4, 5}},
        {2, 0, 0, {1, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        auto v = TestFixture::units({1, 2, 3, 4, 5});
        EXPECT_EQ(T::move(v.data() + c.to, v.data() + c.from, c.n), v.data() + c.to);
        std::vector<TypeParam> expected;
        for (unsigned e : c.expected)
            expected.push_back(static_cast<TypeParam>(e));
        EXPECT_EQ(v, expected) << c.from << "->" << c.to;
    }
    // Long ranges, both directions, against an independent copy.
    std::vector<TypeParam> big(1000);
    // For char the values wrap at 256, but a shift still shows: 37 places change a unit by 259,
    // which is 3 modulo 256.
    for (unsigned i = 0; i < big.size(); ++i)
        big[i] = static_cast<TypeParam>(i * 7 + 1);
    for (int shift : {1, 37, -1, -37}) {
        std::vector<TypeParam> v = big;
        // The sign picks the direction: 37 moves from 0 to 37, and -37 from 37 to 0. The furthest
        // unit touched is 936, inside the 1000.
        const unsigned from = shift > 0 ? 0 : static_cast<unsigned>(-shift);
        const unsigned to = shift > 0 ? static_cast<unsigned>(shift) : 0;
        T::move(v.data() + to, v.data() + from, 900);
        for (unsigned i = 0; i < 900; ++i)
            ASSERT_EQ(v[to + i], big[from + i]) << shift << " at " << i;
    }
}

TEST(TraitsObjects, CopyAssignmentReturnsTheObject) {
    zub::char_traits<char> a, b;
    // Comparing addresses shows that assignment returns the left object itself and not a copy.
    EXPECT_EQ(&(a = b), &a);
    zub::char_traits<unsigned short> wa, wb;
    EXPECT_EQ(&(wa = wb), &wa);
    zub::allocator<void> va, vb;
    EXPECT_EQ(&(va = vb), &va);
    // One byte is the least a class object can take, so adding a data member such as an int stops
    // the build here.
    static_assert(sizeof(zub::char_traits<char>) == 1, "one byte");
    static_assert(sizeof(zub::allocator<void>) == 1, "one byte");
}

} // namespace
