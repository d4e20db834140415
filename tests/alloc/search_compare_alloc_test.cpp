// SPDX-License-Identifier: BSL-1.0
// What searching, comparison and concatenation ask of the heap: the searches
// and compares nothing, a concatenation one block at most (the temporary's,
// which the result takes over), and a failed request leaves both operands.
#include <gtest/gtest.h>

#include <new>

#include "counting_new.h"
#include "support/probe.h"
#include "zubcprt.h"

namespace {

// Checks that searching and comparing zub strings of char and unsigned short request no heap
// memory, and that a concatenation requests only the block of its result. The operands are built
// before each alloc_probe::Scope opens, so the counts read inside it belong to the operators
// alone. The last test refuses one or two requests and then looks at the operands again.
template <class C>
struct HeapTest : ::testing::Test {
    using S = zub::basic_string<C>;
    static S make(const char* ascii) { return probe::make<S>(ascii); }
};
using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(HeapTest, UnitTypes);

TYPED_TEST(HeapTest, SearchesAndComparesAllocateNothing) {
    using S = typename TestFixture::S;
    const S s = TestFixture::make("the quick brown fox"), n = TestFixture::make("ow");
    const alloc_probe::Scope scope;
    EXPECT_EQ(s.find(n, 0), 12u);
    EXPECT_EQ(s.rfind(n, S::npos), 12u);
    EXPECT_EQ(s.find_first_of(n, 0), 12u);
    // The set holds 'o' and 'w', so the search back from the end stops at once on the 'x' at 18,
    // the last of the 19 units.
    EXPECT_EQ(s.find_last_not_of(n, S::npos), 18u);
    EXPECT_EQ(s.find(n.c_str(), 0), 12u);
    EXPECT_GT(s.compare(n), 0);
    EXPECT_EQ(s.compare(12, 2, n, 0, 2), 0);
    EXPECT_TRUE(s != n && s > n && n.c_str() < s && !(s == n.c_str()));
    EXPECT_EQ(alloc_probe::requests(), 0u);
}

TYPED_TEST(HeapTest, ConcatenationMakesOneBlockAndNoOtherString) {
    using S = typename TestFixture::S;
    using C = TypeParam;
    const S a = TestFixture::make("left"), b = TestFixture::make("right");
    const C text[] = {C('x'), 0}, empty_text[] = {0};
    // The lambdas capture nothing and convert to plain function pointers, so calling one through
    // the table cannot add a request of its own.
    struct Case {
        const char* form;
        S (*concat)(const S&, const S&, const C*, const C*);
        unsigned long blocks;
    };
    const Case cases[] = {
        {"str + str", [](const S& l, const S& r, const C*, const C*) { return l + r; }, 1},
        {"ptr + str", [](const S&, const S& r, const C* p, const C*) { return p + r; }, 1},
        {"unit + str", [](const S&, const S& r, const C*, const C*) { return C('u') + r; }, 1},
        {"str + ptr", [](const S& l, const S&, const C* p, const C*) { return l + p; }, 1},
        {"str + unit", [](const S& l, const S&, const C*, const C*) { return l + C('u'); }, 1},
        {"str + \"\"", [](const S& l, const S&, const C*, const C* e) { return l + e; }, 0},
        {"str + empty", [](const S& l, const S&, const C*, const C*) { return l + S(); }, 0},
    };
    for (const Case& c : cases) {
        const alloc_probe::Scope scope;
        {
            // The counts are read while r is alive: a release at this point would mean that a
            // second string had been built and dropped on the way to the result.
            const S r = c.concat(a, b, text, empty_text);
            EXPECT_EQ(alloc_probe::requests(), c.blocks) << c.form;
            EXPECT_EQ(alloc_probe::releases(), 0u) << c.form; // nothing built and dropped
        }
        // Where no block was requested, r must also go without releasing one, because the left
        // operand still owns its text.
        EXPECT_EQ(alloc_probe::releases(), c.blocks) << c.form;
    }
}

TYPED_TEST(HeapTest, AFailedRequestLeavesBothOperands) {
    using S = typename TestFixture::S;
    const S a = TestFixture::make("left"), b = TestFixture::make("right");
    const auto* text = a.c_str();
    for (unsigned failing : {1u, 2u}) { // the rounded request, then the exact one too
        const alloc_probe::Scope scope;
        // With 1 the exact request still succeeds and gives "leftright"; with 2 both are refused
        // and bad_alloc must come out.
        alloc_probe::fail_next(failing);
        bool raised = false;
        try {
            const S r = a + b;
            EXPECT_EQ(failing, 1u) << "the exact request should have made the block";
            EXPECT_EQ(probe::to_host(r), probe::to_host(TestFixture::make("leftright")));
        } catch (const std::bad_alloc&) {
            raised = true;
        }
        EXPECT_EQ(raised, failing == 2u);
        EXPECT_EQ(a.c_str(), text);
        // A share count of 0 means a sole owner, so the failed concatenation left no extra share
        // on the block.
        EXPECT_EQ(probe::share_count(a), 0u);
        EXPECT_EQ(probe::to_host(a), probe::to_host(TestFixture::make("left")));
        EXPECT_EQ(probe::to_host(b), probe::to_host(TestFixture::make("right")));
    }
}

} // namespace
