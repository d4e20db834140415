// SPDX-License-Identifier: BSL-1.0
// The members written in the headers alone (push_back, pop_back, clear, front,
// back, the const iterators, the braced lists): what each leaves of the block in
// each state, its text beside the host string's, the ends of an empty string,
// and the reverse iterator as the standard algorithms see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>

#include "support/storage_states.h"

namespace {

PROBE_STRING_TABLE_SUITE(StringMembers);

using storage_rows::member;

// Applies the member to s, a string of the library's or the host's, the
// assignments and appends of a list by the named member (assign, append) or by
// its operator.
template <class S>
void apply(member m, S& s, bool by_operator) {
    using U = typename S::value_type;
    const U x = U('x');
    const U y = U('y');
    switch (m) {
    case member::push_back:
        s.push_back(x);
        break;
    case member::pop_back:
        s.pop_back();
        break;
    case member::clear:
        s.clear();
        break;
    case member::front:
        (void)s.front();
        break;
    case member::front_const:
        (void)std::as_const(s).front();
        break;
    case member::back:
        (void)s.back();
        break;
    case member::back_const:
        (void)std::as_const(s).back();
        break;
    case member::const_iterators:
        (void)s.cbegin();
        (void)s.cend();
        (void)s.crbegin();
        (void)s.crend();
        break;
    case member::assign_list:
        if (by_operator)
            s = {x, y};
        else
            s.assign({x, y});
        break;
    case member::append_list:
        if (by_operator)
            s += {x, y};
        else
            s.append({x, y});
        break;
    case member::insert_list:
        s.insert(s.begin(), {x, y});
        break;
    }
}

bool has_operator_form(member m) { return m == member::assign_list || m == member::append_list; }

// The members that change the text, which the host string then changes alike;
// the others leave it as it was (the host's front and back of an empty string
// are undefined).
bool edits(member m) {
    return m == member::push_back || m == member::pop_back || m == member::clear ||
           m == member::assign_list || m == member::append_list || m == member::insert_list;
}

// The text of a row's string before the member: length units, none repeated
// next to each other.
std::string before(unsigned length) {
    std::string text;
    for (unsigned i = 0; i < length; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

TYPED_TEST(StringMembers, EachLeavesTheBlockAsItsRowSaysAndTheHostStringsText) {
    using S = TypeParam;
    for (const storage_rows::member_row& row : storage_rows::member_rows) {
        const std::string ascii = before(row.length);
        const State starts[] = {State::none, State::sole, State::shared, State::frozen};
        const storage_rows::outcome* wants[] = {&row.from_none, &row.from_sole, &row.from_shared,
                                                &row.from_frozen};
        for (bool by_operator : {false, true}) {
            if (by_operator && !has_operator_form(row.op))
                continue;
            for (unsigned k = 0; k < 4; ++k) {
                SCOPED_TRACE(std::string("member ") + std::to_string(static_cast<int>(row.op)) +
                             (by_operator ? " (operator)" : "") + " on " +
                             std::to_string(row.length) + " units " + probe::describe(starts[k]));
                probe::Subject<S> x(starts[k], ascii.c_str());
                auto host = probe::to_host(x.s);
                if (starts[k] == State::none && row.op == member::pop_back) {
                    EXPECT_THROW(apply(row.op, x.s, by_operator), zub::out_of_range);
                } else {
                    apply(row.op, x.s, by_operator);
                    if (edits(row.op))
                        apply(row.op, host, by_operator);
                }
                const storage_rows::outcome& want = *wants[k];
                probe::expect_after(
                    x, starts[k],
                    After{want.after, want.same_block ? Block::same : Block::moved, want.capacity},
                    ascii.c_str());
                EXPECT_EQ(probe::to_host(x.s), host);
            }
        }
    }
}

TYPED_TEST(StringMembers, ABracedListIsItsUnitsNeverACountAndAUnit) {
    using S = TypeParam;
    using U = typename S::value_type;
    const S two{U('a'), U('b')};
    EXPECT_EQ(probe::to_host(two), this->host("ab"));
    const S count_and_unit{U(3), U('x')}; // S(3, 'x') would be "xxx"
    EXPECT_EQ(probe::to_host(count_and_unit), this->host("\3x"));
    const S nulls{U('a'), U(0), U(0), U('b')};
    EXPECT_EQ(probe::to_host(nulls), probe::host<S>(std::string("a\0\0b", 4)));
    const S copied = {U('c')};
    EXPECT_EQ(probe::to_host(copied), this->host("c"));
    EXPECT_FALSE(probe::has_storage(S(std::initializer_list<U>())));

    // The counted constructor's block: sole, so that a copy shares it (the range
    // constructor's is frozen).
    EXPECT_EQ(probe::name(probe::state(two)), probe::name(State::sole));
    EXPECT_EQ(two.capacity(), 31u);
    const S share(two); // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(share.c_str(), two.c_str());
}

TEST(StringMembersNarrow, TheIssuesBracedCaseIsTwoUnits) {
    const zub::string s{'a', 'b'};
    EXPECT_EQ(s.size(), 2u);
    EXPECT_STREQ(s.c_str(), "ab");
}

TYPED_TEST(StringMembers, TheEndsOfAnEmptyStringAreItsTerminator) {
    using S = TypeParam;
    const typename S::value_type* terminator = S().c_str(); // the static empty terminator
    S none;
    EXPECT_EQ(&none.front(), terminator);
    EXPECT_EQ(&none.back(), terminator);
    EXPECT_EQ(&std::as_const(none).front(), terminator);
    EXPECT_EQ(&std::as_const(none).back(), terminator);
    EXPECT_FALSE(probe::has_storage(none));

    S emptied = this->text("abc");
    emptied.clear(); // keeps its block, with the terminator at 0
    const auto* block = probe::text_field(emptied);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(&std::as_const(emptied).back(), block);
    EXPECT_EQ(&emptied.back(), block);
    EXPECT_EQ(emptied.back(), 0);

    S s = this->text("abc");
    EXPECT_EQ(&std::as_const(s).back(), s.c_str() + 2);
    EXPECT_EQ(&s.front(), s.c_str());
    EXPECT_EQ(s.back(), this->u('c'));
}

TYPED_TEST(StringMembers, PopBackOfAnEmptyStringRaisesAsEraseAtNpos) {
    using S = TypeParam;
    S s = this->text("a");
    s.pop_back();
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(probe::has_storage(s));
    try {
        s.pop_back();
        ADD_FAILURE() << "no exception";
    } catch (const zub::out_of_range& e) {
        EXPECT_STREQ(e.what(), "invalid string position");
    }
    EXPECT_EQ(s.capacity(), 31u);
}

TYPED_TEST(StringMembers, InsertingAListReturnsAnIteratorToItsFirstUnit) {
    using S = TypeParam;
    using U = typename S::value_type;
    struct Row {
        unsigned at;
        std::initializer_list<U> units;
        const char* text;
    };
    const Row rows[] = {
        {0, {U('x'), U('y')}, "xyabc"},
        {2, {U('x'), U('y')}, "abxyc"},
        {3, {U('x')}, "abcx"},
        {1, {}, "abc"},
    };
    for (const Row& row : rows) {
        S s = this->text("abc");
        const auto it = s.insert(s.begin() + row.at, row.units);
        EXPECT_EQ(probe::to_host(s), this->host(row.text)) << row.text;
        EXPECT_EQ(it, s.begin() + row.at) << row.text;
    }
    S none;
    EXPECT_EQ(*none.insert(none.begin(), {U('q')}), U('q'));
}

TYPED_TEST(StringMembers, TheConstIteratorsAreTheReadOnlyOnes) {
    using S = TypeParam;
    static_assert(std::is_same<decltype(S().cbegin()), typename S::const_iterator>::value, "");
    static_assert(std::is_same<decltype(S().crend()), typename S::const_reverse_iterator>::value,
                  "");
    probe::Subject<S> x(State::shared, "abc");
    EXPECT_EQ(x.s.cbegin(), std::as_const(x.s).begin());
    EXPECT_EQ(x.s.cend(), std::as_const(x.s).end());
    EXPECT_EQ(x.s.crbegin().base(), std::as_const(x.s).end());
    EXPECT_EQ(x.s.crend().base(), std::as_const(x.s).begin());
    EXPECT_EQ(probe::share_count(x.s), 1u);
}

// The standard algorithms over each of the four iterator kinds, on both string
// types; the reverse iterators through std::iterator_traits.
TYPED_TEST(StringMembers, TheStandardAlgorithmsTakeEveryIteratorKind) {
    using S = TypeParam;
    using U = typename S::value_type;
    using traits = std::iterator_traits<typename S::reverse_iterator>;
    static_assert(
        std::is_same<typename traits::iterator_category, std::random_access_iterator_tag>::value,
        "random access");
    static_assert(std::is_same<typename traits::value_type, U>::value, "its unit");
    static_assert(std::is_same<typename traits::difference_type, int>::value, "a 32-bit distance");
    static_assert(
        std::is_same<typename std::iterator_traits<typename S::const_reverse_iterator>::reference,
                     const U&>::value,
        "read-only");
    const U l = this->u('l');
    S s = this->text("hello world");
    const S& c = s;

    EXPECT_EQ(std::find_if(c.begin(), c.end(), [&](U u) { return u == l; }) - c.begin(), 2);
    EXPECT_EQ(c.rend() - std::find_if(c.rbegin(), c.rend(), [&](U u) { return u == l; }), 10);
    EXPECT_EQ(std::count(c.crbegin(), c.crend(), l), 3);
    EXPECT_EQ(std::distance(c.rbegin(), c.rend()), 11);
    // Twice reversed: the standard adaptor over this one walks forwards.
    const std::reverse_iterator<typename S::const_reverse_iterator> forward(c.rend());
    EXPECT_EQ(*forward, this->u('h'));
    EXPECT_TRUE(std::equal(
        forward, std::reverse_iterator<typename S::const_reverse_iterator>(c.rbegin()), c.begin()));

    // Writable: sorting the reverse range orders the string descending.
    std::sort(s.rbegin(), s.rend());
    EXPECT_EQ(probe::to_host(s), this->host("wroolllhed "));
    std::reverse(s.begin(), s.end());
    EXPECT_TRUE(std::is_sorted(s.cbegin(), s.cend()));
    EXPECT_EQ(*std::lower_bound(s.rbegin(), s.rend(), this->u('h'), std::greater<U>()),
              this->u('h'));
    std::basic_string<U> out;
    std::copy(c.crbegin(), c.crend(), std::back_inserter(out));
    EXPECT_EQ(out, probe::units<S>("wroolllhed "));
}

} // namespace
