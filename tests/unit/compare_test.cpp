// SPDX-License-Identifier: BSL-1.0
// compare, the relational operators and operator+ at their edges, for both
// unit types: the prefix rule and unsigned order, the position checks, zero
// units, and what concatenation does to the operands' storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/probe.h"
#include "zubcprt.h"

namespace {

constexpr unsigned npos = 0xFFFFFFFFu;
constexpr int kRaises = 99; // in a table: raises out_of_range

template <class C>
struct CompareTest : ::testing::Test {
    using S = zub::basic_string<C>;
    static S make(const char* ascii) { return probe::make<S>(ascii); }
    static S of(const std::vector<unsigned>& units) {
        const std::vector<C> u(units.begin(), units.end());
        return S(u.data(), unsigned(u.size()));
    }
    // The result of a compare, or kRaises.
    template <class F>
    static int outcome(F f) {
        try {
            return f();
        } catch (const zub::out_of_range&) {
            return kRaises;
        }
    }
};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(CompareTest, UnitTypes);

int sign(int v) { return (v > 0) - (v < 0); }

// The part of this string from pos for count units against a whole text, where
// the common units are equal and the lengths decide: then both strings answer
// exactly -1, 0 or +1, in every form that reaches the part.
TYPED_TEST(CompareTest, LengthsDecideWhenOneTextIsAPrefixOfTheOther) {
    using S = typename TestFixture::S;
    struct Case {
        const char* text;
        unsigned pos, count;
        const char* other;
        int want;
    };
    const Case cases[] = {
        {"ab", 0, npos, "abc", -1},
        {"abc", 0, npos, "ab", +1},
        {"", 0, npos, "", 0},
        {"", 0, npos, "a", -1},
        {"a", 0, npos, "", +1},
        {"abc", 0, 2, "ab", 0},
        {"abc", 0, 2, "abc", -1},
        {"abc", 1, npos, "bc", 0},
        {"abc", 1, 10, "bc", 0},
        {"abc", 1, 1, "bc", -1},
        {"abc", 2, npos, "c", 0},
        {"abc", 0, 0, "", 0},
        // A start at the end names an empty part; one beyond it raises.
        {"abc", 3, npos, "", 0},
        {"abc", 3, 5, "a", -1},
        {"abc", 4, 0, "", kRaises},
        {"", 1, 0, "", kRaises},
        {"abc", npos, 0, "", kRaises},
    };
    for (const Case& c : cases) {
        const S s = TestFixture::make(c.text);
        const S other = TestFixture::make(c.other);
        const std::string what = std::string("\"") + c.text + "\" at " + std::to_string(c.pos) +
                                 " for " + std::to_string(c.count) + " with \"" + c.other + "\"";
        auto outcome = [](auto f) { return TestFixture::outcome(f); };
        EXPECT_EQ(outcome([&] { return s.compare(c.pos, c.count, other.c_str(), other.size()); }),
                  c.want)
            << what;
        EXPECT_EQ(outcome([&] { return s.compare(c.pos, c.count, other.c_str()); }), c.want)
            << what;
        EXPECT_EQ(outcome([&] { return s.compare(c.pos, c.count, other); }), c.want) << what;
        EXPECT_EQ(outcome([&] { return s.compare(c.pos, c.count, other, 0, npos); }), c.want)
            << what;
        if (c.pos == 0 && c.count == npos) {
            EXPECT_EQ(s.compare(other), c.want) << what;
            EXPECT_EQ(s.compare(other.c_str()), c.want) << what;
        }
    }
}

// Units order as unsigned numbers; the narrow string passes memcmp's value on,
// the wide string answers exactly -1 or +1.
TYPED_TEST(CompareTest, UnitsOrderAsUnsignedNumbers) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const bool wide = sizeof(C) == 2;
    struct Case {
        std::vector<unsigned> a, b;
        int sign;
    };
    const std::vector<Case> narrow_and_wide = {
        {{0x80}, {0x7F}, +1},
        {{0xFF}, {0x00}, +1},
        {{'a', 'b', 'd'}, {'a', 'b', 'c'}, +1},
        {{'a', 0, 'b'}, {'a', 0, 'c'}, -1}, // zero units are compared like any others
        {{0}, {}, +1},
        {{'a', 0x80}, {'a', 0x7F, 0x7F}, +1},
    };
    const std::vector<Case> wide_only = {
        {{0xFFFF}, {0x0001}, +1},
        {{0x0100}, {0x00FF}, +1}, // a byte-wise compare on little-endian gets this wrong
        {{0x8000}, {0x7FFF}, +1},
        {{'a', 0x00FF, 0x0100}, {'a', 0x0100, 0x00FF}, -1},
    };
    std::vector<Case> cases = narrow_and_wide;
    if (wide)
        cases.insert(cases.end(), wide_only.begin(), wide_only.end());
    for (const Case& c : cases) {
        const S a = TestFixture::of(c.a), b = TestFixture::of(c.b);
        const int ab = a.compare(b), ba = b.compare(a);
        EXPECT_EQ(sign(ab), c.sign) << c.a.size();
        EXPECT_EQ(sign(ba), -c.sign) << c.a.size();
        const unsigned k = std::min(a.size(), b.size());
        if (!wide && std::memcmp(a.c_str(), b.c_str(), k) != 0) {
            EXPECT_EQ(ab, std::memcmp(a.c_str(), b.c_str(), k)); // passed on unchanged
        } else {
            EXPECT_EQ(ab, c.sign);
        }
        EXPECT_EQ(a < b, c.sign < 0);
        EXPECT_EQ(a > b, c.sign > 0);
    }
}

// The argument's part, from pos2 for count2 units: pos2 beyond the argument
// raises whatever the other arguments, pos2 at its end is an empty part, and
// count2 is cut at its end.
TYPED_TEST(CompareTest, PartAgainstPart) {
    using S = typename TestFixture::S;
    struct Case {
        unsigned pos, count, pos2, count2;
        int want;
    };
    // "abcd" against "xbcd"
    const Case cases[] = {
        {1, 3, 1, 3, 0},       {1, 3, 1, npos, 0},       {1, 2, 1, npos, -1},
        {1, npos, 1, 2, +1},   {0, 0, 4, npos, 0},       {0, 1, 4, 0, +1},
        {4, npos, 4, npos, 0}, {0, npos, 5, 0, kRaises}, {0, 0, npos, npos, kRaises},
        {5, 0, 0, 0, kRaises}, {5, 0, 5, 0, kRaises},
    };
    const S s = TestFixture::make("abcd"), x = TestFixture::make("xbcd");
    for (const Case& c : cases) {
        const int got =
            TestFixture::outcome([&] { return s.compare(c.pos, c.count, x, c.pos2, c.count2); });
        EXPECT_EQ(got, c.want) << c.pos << " " << c.count << " " << c.pos2 << " " << c.count2;
    }
    // The part-and-string form never rejects its argument: only pos can raise.
    const S nothing;
    EXPECT_EQ(s.compare(4, npos, nothing), 0);
    EXPECT_EQ(TestFixture::outcome([&] { return s.compare(5, 0, nothing); }), kRaises);
}

// A string without storage passes no text, and a count of 0 reads none; the
// zero-terminated forms stop at the first zero unit.
TYPED_TEST(CompareTest, EmptyStringsAndZeroTerminatedTexts) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const S none, other_none;
    S emptied = TestFixture::make("abc");
    emptied.erase(0, npos); // keeps its block, with length 0
    ASSERT_TRUE(probe::has_storage(emptied));
    const C empty_text[] = {0};
    EXPECT_EQ(none.compare(other_none), 0);
    EXPECT_EQ(none.compare(emptied), 0);
    EXPECT_EQ(emptied.compare(none), 0);
    EXPECT_EQ(none.compare(0, npos, nullptr, 0), 0);
    EXPECT_EQ(none.compare(empty_text), 0);
    EXPECT_EQ(none.compare(TestFixture::make("a")), -1);
    EXPECT_TRUE(none == empty_text && empty_text == none && emptied == empty_text);
    EXPECT_TRUE(empty_text < TestFixture::make("a") && none < TestFixture::make("a"));
    EXPECT_FALSE(empty_text < none || none < empty_text);

    const S with_zero = TestFixture::of({'a', 0, 'b'});
    const C a_zero_c[] = {C('a'), 0, C('c'), 0};
    EXPECT_EQ(with_zero.compare(0, npos, a_zero_c, 3), -1);
    EXPECT_EQ(with_zero.compare(a_zero_c), +1); // against "a"
    EXPECT_EQ(with_zero.compare(0, 1, a_zero_c), 0);
    EXPECT_TRUE(with_zero != a_zero_c && with_zero > a_zero_c && a_zero_c < with_zero);
}

// The mixed operators run compare on the string operand, so each must be the
// mirror of the other form.
TYPED_TEST(CompareTest, MixedOperatorsMirrorEachOther) {
    using S = typename TestFixture::S;
    const char* const texts[] = {"", "a", "ab", "b"};
    for (const char* x : texts)
        for (const char* y : texts) {
            const S s = TestFixture::make(x), t = TestFixture::make(y);
            const auto p = probe::units<S>(y);
            const int want = sign(std::strcmp(x, y));
            EXPECT_EQ(s < p.c_str(), want < 0) << x << " " << y;
            EXPECT_EQ(p.c_str() < s, want > 0) << x << " " << y;
            EXPECT_EQ(s > p.c_str(), want > 0) << x << " " << y;
            EXPECT_EQ(p.c_str() > s, want < 0) << x << " " << y;
            EXPECT_EQ(s <= p.c_str(), want <= 0) << x << " " << y;
            EXPECT_EQ(p.c_str() <= s, want >= 0) << x << " " << y;
            EXPECT_EQ(s >= p.c_str(), want >= 0) << x << " " << y;
            EXPECT_EQ(p.c_str() >= s, want <= 0) << x << " " << y;
            EXPECT_EQ(s == p.c_str(), want == 0) << x << " " << y;
            EXPECT_EQ(p.c_str() != s, want != 0) << x << " " << y;
            EXPECT_EQ(s <= t, want <= 0) << x << " " << y;
            EXPECT_EQ(s >= t, want >= 0) << x << " " << y;
        }
}

// Comparing reads only: a string against itself or a string sharing its block
// is equal, and no share count or mark changes.
TYPED_TEST(CompareTest, ComparisonsLeaveTheStorageAlone) {
    using S = typename TestFixture::S;
    const S a = TestFixture::make("shared text");
    const S b(a); // NOLINT(performance-unnecessary-copy-initialization): the share is the point
    S frozen = TestFixture::make("shared text");
    frozen.begin();
    ASSERT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(a.compare(a), 0);
    EXPECT_EQ(a.compare(b), 0);
    EXPECT_EQ(a.compare(frozen), 0);
    EXPECT_EQ(frozen.compare(0, npos, a, 0, npos), 0);
    EXPECT_TRUE(a == b && !(a != b) && a <= frozen && frozen >= b && !(a < b) && !(frozen > a));
    EXPECT_TRUE(a == frozen.c_str() && frozen.c_str() == a);
    EXPECT_EQ(probe::share_count(a), 1u);
    EXPECT_EQ(probe::state(frozen), probe::State::frozen);
}

template <class C>
struct ConcatTest : CompareTest<C> {};
TYPED_TEST_SUITE(ConcatTest, UnitTypes);

// What the result of a concatenation owns, once the temporary is gone.
TYPED_TEST(ConcatTest, TheResultTakesOverTheTemporarysStorage) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const C empty_text[] = {0};
    const S a = TestFixture::make("left"), none;

    // Appending nothing leaves the temporary sharing the left operand's block,
    // and the result takes that share over.
    auto shares_left = [&](const S& r) {
        EXPECT_EQ(r.c_str(), a.c_str());
        EXPECT_EQ(probe::share_count(a), 1u);
    };
    shares_left(a + none);
    shares_left(a + empty_text);
    EXPECT_EQ(probe::share_count(a), 0u);

    // A left text or unit starts a fresh temporary: never the right operand's
    // block, even when the left is empty.
    for (const S& r : {empty_text + a, none + a}) {
        EXPECT_EQ(probe::to_host(r), probe::to_host(a));
        EXPECT_NE(r.c_str(), a.c_str());
        EXPECT_EQ(probe::state(r), probe::State::sole);
        EXPECT_EQ(probe::share_count(a), 0u);
    }

    // A real append unshares the temporary first: the result owns a block of
    // its own and the left operand is back to sole.
    const S r = a + a;
    EXPECT_EQ(probe::to_host(r), probe::to_host(TestFixture::make("leftleft")));
    EXPECT_EQ(probe::to_host(a), probe::to_host(TestFixture::make("left")));
    EXPECT_EQ(probe::state(r), probe::State::sole);
    EXPECT_EQ(probe::share_count(a), 0u);

    const S z = a + C(0);
    ASSERT_EQ(z.size(), 5u);
    EXPECT_EQ(z.c_str()[4], C(0));
    EXPECT_EQ(z.c_str()[5], C(0));
}

// The hand-over is a sharing copy, so it follows the sharing rules: from a
// frozen left operand the temporary copies, and when the left operand's block
// is at the sharing limit, the result copies the temporary.
TYPED_TEST(ConcatTest, TheHandOverFollowsTheSharingRules) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const C empty_text[] = {0};
    S frozen = TestFixture::make("frozen");
    frozen.begin();
    const S from_frozen = frozen + empty_text;
    EXPECT_NE(from_frozen.c_str(), frozen.c_str());
    EXPECT_EQ(probe::state(from_frozen), probe::State::sole);
    EXPECT_EQ(probe::state(frozen), probe::State::frozen);

    const S a = TestFixture::make("popular");
    std::vector<S> owners(253, a); // count 253: one more share is allowed
    ASSERT_EQ(probe::share_count(a), 253u);
    const S r = a + empty_text; // the temporary takes the last share
    EXPECT_NE(r.c_str(), a.c_str());
    EXPECT_EQ(probe::to_host(r), probe::to_host(a));
    EXPECT_EQ(probe::state(r), probe::State::sole);
    EXPECT_EQ(probe::share_count(a), 253u);
}

// Sets the recorded length of a string whose block is far smaller, so that a
// concatenation can reach the length limit without gigabytes of memory; the
// fields are restored before the string is destroyed. Only the length checks
// see the forged length: they come before anything reads the units.
template <class S>
class ForgedLength {
public:
    ForgedLength(S& s, unsigned length)
        : s_(s), length_(probe::length_field(s)), reserved_(probe::reserved_field(s)) {
        probe::set_size_fields(s_, length, length);
    }
    ~ForgedLength() { probe::set_size_fields(s_, length_, reserved_); }
    ForgedLength(const ForgedLength&) = delete;
    ForgedLength& operator=(const ForgedLength&) = delete;

private:
    S& s_;
    unsigned length_;
    unsigned reserved_;
};

TYPED_TEST(ConcatTest, TooLongARaisesLengthErrorAndLeavesBothOperands) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const C two[] = {C('x'), C('y'), 0};
    S big = TestFixture::make("big");
    const S copy(big); // the left operand's block is shared: count 1
    const S small = TestFixture::make("xy");
    const auto* text = big.c_str();
    const unsigned max = big.max_size();
    auto raises = [](auto f) {
        try {
            f();
        } catch (const zub::length_error&) {
            return true;
        }
        return false;
    };
    {
        const ForgedLength<S> forged(big, max);
        EXPECT_TRUE(raises([&] { return big + small; }));
        EXPECT_TRUE(raises([&] { return big + two; }));
        EXPECT_TRUE(raises([&] { return big + C('z'); }));
        EXPECT_TRUE(raises([&] { return two + big; }));
        EXPECT_TRUE(raises([&] { return C('z') + big; }));
        EXPECT_TRUE(raises([&] { return small + big; }));
        EXPECT_EQ(big.size(), max);
        EXPECT_EQ(big.c_str(), text);
        EXPECT_EQ(probe::share_count(big), 1u);
    }
    EXPECT_EQ(probe::to_host(big), probe::to_host(TestFixture::make("big")));
    EXPECT_EQ(probe::to_host(small), probe::to_host(TestFixture::make("xy")));
    EXPECT_EQ(probe::share_count(small), 0u);
    EXPECT_EQ(copy.c_str(), text);
}

} // namespace
