// SPDX-License-Identifier: BSL-1.0
// The search rules at their edges, for both unit types: empty needles and sets,
// clamped starts, candidate resumption, zero and high units, and storage that
// no search may touch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/probe.h"
#include "zubcprt.h"

namespace {

constexpr unsigned npos = 0xFFFFFFFFu;

template <class C>
struct SearchTest : ::testing::Test {
    using S = zub::basic_string<C>;
    static S make(const char* ascii) { return probe::make<S>(ascii); }
};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(SearchTest, UnitTypes);

enum Family { find, rfind, first_of, last_of, first_not_of, last_not_of };

const char* name(Family f) {
    static const char* const names[] = {
        "find", "rfind", "find_first_of", "find_last_of", "find_first_not_of", "find_last_not_of"};
    return names[f];
}

// The counted form of a family.
template <class S>
unsigned counted(const S& s, Family f, const typename S::value_type* p, unsigned pos, unsigned n) {
    switch (f) {
    case find:
        return s.find(p, pos, n);
    case rfind:
        return s.rfind(p, pos, n);
    case first_of:
        return s.find_first_of(p, pos, n);
    case last_of:
        return s.find_last_of(p, pos, n);
    case first_not_of:
        return s.find_first_not_of(p, pos, n);
    case last_not_of:
        return s.find_last_not_of(p, pos, n);
    }
    return 0;
}

// The string form of a family.
template <class S>
unsigned with_string(const S& s, Family f, const S& x, unsigned pos) {
    switch (f) {
    case find:
        return s.find(x, pos);
    case rfind:
        return s.rfind(x, pos);
    case first_of:
        return s.find_first_of(x, pos);
    case last_of:
        return s.find_last_of(x, pos);
    case first_not_of:
        return s.find_first_not_of(x, pos);
    case last_not_of:
        return s.find_last_not_of(x, pos);
    }
    return 0;
}

// The zero-terminated form of a family.
template <class S>
unsigned with_pointer(const S& s, Family f, const typename S::value_type* p, unsigned pos) {
    switch (f) {
    case find:
        return s.find(p, pos);
    case rfind:
        return s.rfind(p, pos);
    case first_of:
        return s.find_first_of(p, pos);
    case last_of:
        return s.find_last_of(p, pos);
    case first_not_of:
        return s.find_first_not_of(p, pos);
    case last_not_of:
        return s.find_last_not_of(p, pos);
    }
    return 0;
}

// An empty needle or set, given three ways: a null pointer with count 0 (never
// read), a string without storage, and an empty zero-terminated text.
TYPED_TEST(SearchTest, EmptyNeedlesAndSetsInEveryFamily) {
    using S = typename TestFixture::S;
    struct Case {
        const char* text;
        Family family;
        unsigned pos, want;
    };
    const Case cases[] = {
        // find: the start itself, up to and including the end.
        {"", find, 0, 0},
        {"", find, 1, npos},
        {"abc", find, 0, 0},
        {"abc", find, 3, 3},
        {"abc", find, 4, npos},
        {"abc", find, npos, npos},
        // rfind: the smaller of the start and the length.
        {"", rfind, 0, 0},
        {"", rfind, npos, 0},
        {"abc", rfind, 1, 1},
        {"abc", rfind, 3, 3},
        {"abc", rfind, npos, 3},
        // An empty set holds nothing: no position is one of it...
        {"", first_of, 0, npos},
        {"abc", first_of, 0, npos},
        {"abc", last_of, npos, npos},
        {"abc", last_of, 1, npos},
        // ... and every position is none of it.
        {"abc", first_not_of, 0, 0},
        {"abc", first_not_of, 2, 2},
        {"abc", first_not_of, 3, npos},
        {"", first_not_of, 0, npos},
        {"abc", last_not_of, 1, 1},
        {"abc", last_not_of, 3, 2},
        {"abc", last_not_of, npos, 2},
        {"", last_not_of, npos, npos},
    };
    const S nothing; // no storage: reads as the empty terminator
    const typename S::value_type empty_text[] = {0};
    for (const Case& c : cases) {
        const S s = TestFixture::make(c.text);
        const std::string what =
            std::string(name(c.family)) + " in \"" + c.text + "\" from " + std::to_string(c.pos);
        EXPECT_EQ(counted(s, c.family, nullptr, c.pos, 0), c.want) << what;
        EXPECT_EQ(with_string(s, c.family, nothing, c.pos), c.want) << what;
        EXPECT_EQ(with_pointer(s, c.family, empty_text, c.pos), c.want) << what;
    }
}

TYPED_TEST(SearchTest, StartsAndCandidates) {
    using S = typename TestFixture::S;
    struct Case {
        const char* text;
        Family family;
        const char* needle;
        unsigned pos, want;
    };
    const Case cases[] = {
        // A failed candidate resumes the scan at the next position, not after it.
        {"xxy", find, "xy", 0, 1},
        {"aaab", find, "aab", 0, 1},
        {"abababc", find, "ababc", 0, 2},
        // The last candidate start is L - n: a needle running off the end fails.
        {"abcab", find, "abc", 1, npos},
        {"abcab", find, "ab", 3, 3},
        {"abc", find, "c", 3, npos},
        {"abc", find, "abcd", 0, npos},
        // rfind clamps its start to L - n and tries position 0 too.
        {"abcab", rfind, "ab", npos, 3},
        {"abcab", rfind, "ab", 2, 0},
        {"abcab", rfind, "abc", 4, 0},
        {"abc", rfind, "abcd", npos, npos},
        {"", rfind, "a", npos, npos},
        {"abcab", rfind, "ca", 1, npos},
        // The backward set searches clamp to L - 1.
        {"abcab", last_of, "c", npos, 2},
        {"abcab", last_of, "cb", 5, 4},
        {"abcab", last_of, "c", 1, npos},
        {"", last_of, "a", npos, npos},
        {"abcab", last_not_of, "ab", npos, 2},
        {"abcab", last_not_of, "abc", npos, npos},
        {"", last_not_of, "a", 0, npos},
        // The forward set searches start at the start and stop at the end.
        {"abcab", first_of, "cb", 2, 2},
        {"abcab", first_of, "c", 3, npos},
        {"abcab", first_of, "a", 5, npos},
        {"abcab", first_not_of, "ab", 0, 2},
        {"abcab", first_not_of, "abc", 0, npos},
        {"abcab", first_not_of, "a", 5, npos},
    };
    for (const Case& c : cases) {
        const S s = TestFixture::make(c.text);
        const auto n = probe::units<S>(c.needle);
        EXPECT_EQ(counted(s, c.family, n.c_str(), c.pos, unsigned(n.size())), c.want)
            << name(c.family) << " \"" << c.needle << "\" in \"" << c.text << "\" from " << c.pos;
    }
}

TYPED_TEST(SearchTest, ZeroAndHighUnitsAreOrdinaryUnits) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const C hi = C(sizeof(C) == 1 ? 0x80 : 0x8000), top = C(sizeof(C) == 1 ? 0xFF : 0xFFFF);
    const C text[] = {C('a'), C(0), C('b'), hi, C(0), top, C('a')};
    const S s(text, 7);
    EXPECT_EQ(s.find(C(0), 0), 1u);
    EXPECT_EQ(s.find(C(0), 2), 4u);
    EXPECT_EQ(s.rfind(C(0), npos), 4u);
    EXPECT_EQ(s.find(hi, 0), 3u);
    EXPECT_EQ(s.find(top, 0), 5u);
    EXPECT_EQ(s.find_last_not_of(C('a'), npos), 5u);

    // The counted and string forms search all of a needle with zero units in it;
    // the pointer form stops at its first zero unit.
    const C needle[] = {C(0), top, C(0)};
    const C with_zero[] = {C('b'), C(0), C('a'), C(0)};
    EXPECT_EQ(s.find(needle + 1, 0, 1), 5u);
    EXPECT_EQ(s.find(S(needle, 2), 0), 4u);
    EXPECT_EQ(s.find(with_zero, 0, 2), npos); // b then 0: not in the text
    EXPECT_EQ(s.find(with_zero, 0), 2u);      // just b
    EXPECT_EQ(s.find_first_of(with_zero + 1, 2, 2), 4u);
    EXPECT_EQ(s.find_first_of(with_zero + 1, 2), npos); // an empty set
    EXPECT_EQ(s.find_first_not_of(S(with_zero, 3), 0), 3u);
    EXPECT_EQ(s.find_last_of(S(needle, 2), npos), 5u);

    // The wide scan must match whole units, not bytes that look alike.
    if (sizeof(C) == 2) {
        const C lookalike[] = {C(0x6100), C(0x0061), C(0x0100), C(0x0001)};
        const S w(lookalike, 4);
        EXPECT_EQ(w.find(C(0x0061), 0), 1u);
        EXPECT_EQ(w.find(C(0x6161), 0), npos); // the bytes 61 61 straddle units 0 and 1
        EXPECT_EQ(w.find(C(0x0101), 0), npos);
        EXPECT_EQ(w.find(C(0x0001), 0), 3u);
        EXPECT_EQ(w.rfind(C(0x6100), npos), 0u);
        const C pair[] = {C(0x0061), C(0x0100)};
        EXPECT_EQ(w.find(pair, 0, 2), 1u);
    }
}

// Searching reads only: a shared block keeps its count and a frozen block its
// mark, and the text pointer stays where it was.
TYPED_TEST(SearchTest, SearchesLeaveTheStorageAlone) {
    using S = typename TestFixture::S;
    const S needle = TestFixture::make("ca");
    S shared = TestFixture::make("abcabca");
    const S other(shared);
    S frozen = TestFixture::make("abcabca");
    frozen.begin();
    for (const S* s : {&shared, &frozen}) {
        const auto* text = s->c_str();
        const unsigned count = probe::share_count(*s);
        for (int f = find; f <= last_not_of; ++f) {
            with_string(*s, Family(f), needle, 0);
            with_string(*s, Family(f), needle, npos);
            with_pointer(*s, Family(f), needle.c_str(), 3);
            counted(*s, Family(f), needle.c_str(), 1, 2);
            EXPECT_EQ(probe::share_count(*s), count) << name(Family(f));
            EXPECT_EQ(probe::share_count(needle), 0u);
            EXPECT_EQ(s->c_str(), text);
        }
    }
    EXPECT_EQ(probe::share_count(shared), 1u);
    EXPECT_EQ(probe::state(frozen), probe::State::frozen);
}

} // namespace
