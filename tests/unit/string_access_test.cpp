// SPDX-License-Identifier: BSL-1.0
// Element access, iterators, copy and substr: which forms freeze, what they
// answer at and beyond the end, and how substr shares.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "support/storage_states.h"

namespace {

// Checks what a caller gets from element access, iterators, copy and substr, and what each does to
// the storage behind the string. The recurring pattern puts a string into a starting state,
// applies one operation and compares state, block and text with what is expected. Handing out a
// writable reference or iterator freezes the block, after unsharing it if needed, so that later
// writes stay with one string. Read-only forms leave the block alone, and substr may add an owner
// to it.
PROBE_STRING_TABLE_SUITE(StringAccess);

TYPED_TEST(StringAccess, WritableFormsFreezeAndReadOnlyFormsLeaveTheBlockAlone) {
    using S = TypeParam;
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        bool freezes;
    };
    // The text has 5 units. s[5] refers to the terminator inside the block, so a writable
    // reference to it freezes, while s[6] lies outside and gives the static terminator, leaving
    // the block untouched.
    const std::vector<Row> rows = {
        {"begin()", [](S& s) { s.begin(); }, true},
        {"end()", [](S& s) { s.end(); }, true},
        {"rbegin()", [](S& s) { s.rbegin(); }, true},
        {"rend()", [](S& s) { s.rend(); }, true},
        {"at(1)", [](S& s) { s.at(1); }, true},
        {"operator[](1)", [](S& s) { s[1]; }, true},
        {"operator[](L): the terminator, in the block", [](S& s) { s[5]; }, true},
        {"operator[](L + 1): outside the block", [](S& s) { s[6]; }, false},
        {"begin() const", [](S& s) { std::as_const(s).begin(); }, false},
        {"end() const", [](S& s) { std::as_const(s).end(); }, false},
        {"rbegin() const", [](S& s) { std::as_const(s).rbegin(); }, false},
        {"rend() const", [](S& s) { std::as_const(s).rend(); }, false},
        {"at(1) const", [](S& s) { std::as_const(s).at(1); }, false},
        {"operator[](1) const", [](S& s) { std::as_const(s)[1]; }, false},
        {"copy",
         [](S& s) {
             typename S::value_type out[8];
             s.copy(out, 8, 0);
         },
         false},
        {"substr(1, 2)", [](S& s) { s.substr(1, 2); }, false},
    };
    // A new Subject is built for each row and state, since a freeze would otherwise carry over
    // into the next row.
    for (const Row& row : rows)
        for (State start : {State::sole, State::shared, State::frozen}) {
            SCOPED_TRACE(std::string(row.name) + " " + probe::describe(start));
            probe::Subject<S> x(start, "abcde");
            row.op(x.s);
            // Only a shared string moves when it freezes, because its block still belongs to
            // another owner as well. Sole and frozen strings keep their address, and so the
            // pointers already taken from them.
            const bool moves = row.freezes && start == State::shared;
            probe::expect_after(
                x, start,
                After{row.freezes ? State::frozen : start, moves ? Block::moved : Block::same, 31},
                "abcde");
            EXPECT_EQ(probe::to_host(x.s), this->host("abcde"));
        }
}

TYPED_TEST(StringAccess, WithoutStorageEveryIteratorIsNullAndNothingIsAllocated) {
    TypeParam s;
    // Iterators are null here although c_str() points at a readable terminator. begin() and end()
    // are still equal, so a loop over the text runs zero times.
    EXPECT_EQ(s.begin(), nullptr);
    EXPECT_EQ(s.end(), nullptr);
    EXPECT_EQ(s.rbegin().base(), nullptr);
    EXPECT_EQ(s.rend().base(), nullptr);
    EXPECT_EQ(std::as_const(s).begin(), nullptr);
    EXPECT_EQ(std::as_const(s).end(), nullptr);
    EXPECT_EQ(std::as_const(s).rbegin().base(), nullptr);
    EXPECT_EQ(std::as_const(s).rend().base(), nullptr);
    // The writable forms were called above too, so this shows that they do not allocate a block
    // just to have something to freeze.
    EXPECT_FALSE(probe::has_storage(s));
}

TYPED_TEST(StringAccess, IteratorsSpanTheTextAndReverseIteratorsWalkItBackwards) {
    TypeParam s = probe::make<TypeParam>("abc");
    // The string is sole, so the later writable calls freeze it in place and this pointer stays
    // valid.
    const typename TypeParam::value_type* text = s.c_str();
    EXPECT_EQ(std::as_const(s).begin(), text);
    EXPECT_EQ(std::as_const(s).end(), text + 3);
    EXPECT_EQ(std::as_const(s).rbegin().base(), text + 3);
    EXPECT_EQ(std::as_const(s).rend().base(), text);
    // This call freezes the block. The later s.rend() and s.rbegin() find it frozen and do not
    // move it, so r stays usable throughout.
    auto r = s.rbegin();
    EXPECT_EQ(*r, this->u('c'));
    *r = this->u('z'); // writable: the block is frozen and this string's own
    ++r;
    EXPECT_EQ(*r, this->u('b'));
    EXPECT_EQ(s.rend() - s.rbegin(), 3);
    EXPECT_EQ(probe::to_host(s), this->host("abz"));
}

TYPED_TEST(StringAccess, AtRefusesTheEndAndChecksBeforeItFreezes) {
    using S = TypeParam;
    probe::Subject<S> x(State::shared, "abcde");
    // Position 5 is the size. at() refuses it, whereas operator[] answers it with the terminator.
    for (unsigned pos : {5u, 6u, npos}) {
        EXPECT_THROW(x.s.at(pos), zub::out_of_range) << pos;
        EXPECT_THROW(std::as_const(x.s).at(pos), zub::out_of_range) << pos;
    }
    // Had at() frozen before checking, the string would by now have left the shared block. Still
    // being shared at the same address proves the order.
    probe::expect_after(x, State::shared, After{State::shared, Block::same, 31}, "abcde");
    S none;
    EXPECT_THROW(none.at(0), zub::out_of_range);
    EXPECT_THROW(std::as_const(none).at(0), zub::out_of_range);
    // The valid call comes last because it does freeze and unshare the string, which would upset
    // the check above.
    EXPECT_EQ(x.s.at(4), this->u('e'));
}

TYPED_TEST(StringAccess, SubscriptBeyondTheBlockGivesTheStaticTerminator) {
    using S = TypeParam;
    // The temporary is gone after this line, but the pointer stays valid because a string without
    // storage points at a static unit, not at memory of its own.
    const typename S::value_type* terminator = S().c_str(); // the static empty terminator
    S s = probe::make<S>("abcde");
    S none;
    struct Row {
        const char* name;
        const typename S::value_type* got;
        const typename S::value_type* want;
    };
    // Addresses are compared, since a zero alone could come from either place. At 5 the address
    // lies in the string's block, and from 6 on it is the static one. For the string without
    // storage even index 0 gives the static terminator.
    const Row rows[] = {
        {"at L, writable", &s[5], s.c_str() + 5},
        {"at L, read-only", &std::as_const(s)[5], s.c_str() + 5},
        {"beyond L, writable", &s[6], terminator},
        {"far beyond, read-only", &std::as_const(s)[1000], terminator},
        {"npos, read-only", &std::as_const(s)[npos], terminator},
        {"no storage, writable", &none[0], terminator},
        {"no storage, read-only", &std::as_const(none)[3], terminator},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.got, row.want) << row.name;
        EXPECT_EQ(*row.got, 0) << row.name;
    }
    EXPECT_FALSE(probe::has_storage(none));
}

TYPED_TEST(StringAccess, AUnitWrittenThroughAWritableFormReachesThisStringOnly) {
    using S = TypeParam;
    using U = typename S::value_type;
    // Each row reaches unit 0 by another route: end() goes back 5 units, and rend() is stepped
    // back once. The return type U& is spelled out because a lambda would otherwise return a copy
    // of the unit.
    const std::vector<std::pair<const char*, std::function<U&(S&)>>> rows = {
        {"begin()", [](S& s) -> U& { return *s.begin(); }},
        {"end()", [](S& s) -> U& { return *(s.end() - 5); }},
        {"rend()", [](S& s) -> U& { return *--s.rend(); }},
        {"at(0)", [](S& s) -> U& { return s.at(0); }},
        {"operator[](0)", [](S& s) -> U& { return s[0]; }},
    };
    for (const auto& row : rows) {
        probe::Subject<S> x(State::shared, "abcde");
        // The writable form must unshare before it returns the reference. Otherwise 'Z' would land
        // in the block that the keeper still reads.
        row.second(x.s) = this->u('Z');
        EXPECT_EQ(probe::to_host(x.s), this->host("Zbcde")) << row.first;
        EXPECT_EQ(probe::to_host(x.keeper), this->host("abcde")) << row.first;
        EXPECT_EQ(probe::share_count(x.keeper), 0u) << row.first;
        // A later copy of the frozen string copies instead of sharing.
        const S copy = x.s;
        // The reference handed out earlier can still be written through, so sharing the block now
        // would let such a write change the copy as well.
        EXPECT_NE(copy.c_str(), x.s.c_str()) << row.first;
    }
}

TYPED_TEST(StringAccess, CopyTakesUpToTheEndAndWritesNoTerminator) {
    using S = TypeParam;
    using U = typename S::value_type;
    const S s = probe::make<S>("abcde");
    struct Row {
        unsigned n, pos;
        const char* copied;
    };
    // The count is clipped to size - pos, so 10 from position 2 copies 3 units. Position 5 equals
    // the size and is allowed, but copies nothing.
    const Row rows[] = {
        {3, 1, "bcd"}, {10, 2, "cde"}, {npos, 0, "abcde"}, {0, 2, ""}, {4, 5, ""}, {npos, 5, ""},
    };
    for (const Row& row : rows) {
        std::vector<U> out(8, U('#'));
        const unsigned n = s.copy(out.data(), row.n, row.pos);
        std::basic_string<U> want = probe::units<S>(row.copied);
        EXPECT_EQ(n, want.size()) << row.n << " at " << row.pos;
        // The expected text is padded with the same '#' that fills the buffer. For "bcd" the units
        // at 3 to 7 must still be '#', so a terminator or an extra unit written there would show.
        want.resize(8, U('#'));
        EXPECT_EQ(std::basic_string<U>(out.begin(), out.end()), want) << row.n << " at " << row.pos;
    }
    U out[4];
    // The position is checked even when the count is 0: 6 is beyond the size of 5, and 1 is beyond
    // an empty string.
    EXPECT_THROW(s.copy(out, 0, 6), zub::out_of_range);
    EXPECT_THROW(S().copy(out, 0, 1), zub::out_of_range);
    EXPECT_EQ(S().copy(out, 4, 0), 0u);
}

TYPED_TEST(StringAccess, SubstrOfTheWholeSharesUnlessFrozenOrAtTheLimit) {
    using S = TypeParam;
    struct Row {
        const char* name;
        State start;
        unsigned pos, n;
        const char* text;
        State result; // of the substring
        bool shares;
    };
    // A count that reaches the end from position 0 means the whole text, so 4 and npos share
    // alike. Leaving out a single unit, as in 0,3, already makes a sole copy. An empty result has
    // no storage.
    const Row rows[] = {
        {"whole, sole", State::sole, 0, npos, "abcd", State::shared, true},
        {"whole by count, sole", State::sole, 0, 4, "abcd", State::shared, true},
        {"whole, shared", State::shared, 0, npos, "abcd", State::shared, true},
        {"whole, frozen", State::frozen, 0, npos, "abcd", State::sole, false},
        {"a part", State::sole, 1, 2, "bc", State::sole, false},
        {"all but the last", State::sole, 0, 3, "abc", State::sole, false},
        {"from the end", State::sole, 4, 2, "", State::none, false},
        {"nothing", State::sole, 1, 0, "", State::none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        probe::Subject<S> x(row.start, "abcd");
        const unsigned owners = row.start == State::sole ? 0 : probe::share_count(x.s);
        const S sub = std::as_const(x.s).substr(row.pos, row.n);
        EXPECT_EQ(probe::to_host(sub), this->host(row.text));
        EXPECT_EQ(probe::name(probe::state(sub)), probe::name(row.result));
        EXPECT_EQ(sub.c_str() == x.s.c_str(), row.shares);
        // A frozen source is left out because its count is the mark 255, not a number of owners.
        if (row.start != State::frozen) {
            EXPECT_EQ(probe::share_count(x.s), owners + (row.shares ? 1 : 0));
        }
        // substr must not move the source, whatever its state, so pointers into the source stay
        // valid.
        EXPECT_EQ(probe::text_field(x.s), x.block);
    }
    const S s = probe::make<S>("abcd");
    // Position 5 is refused for 4 units even though no units are asked for. For an empty string 1
    // is already too far.
    EXPECT_THROW(s.substr(5, 0), zub::out_of_range);
    EXPECT_THROW(S().substr(1, npos), zub::out_of_range);
}

TYPED_TEST(StringAccess, SubstrOfAStringWith255OwnersIsASoleCopy) {
    using S = TypeParam;
    const S s = probe::make<S>("abcd");
    // The vector fills itself with copies of s, and each of them adds one to the count.
    std::vector<S> owners(254, s); // count 254: 255 owners, the sharing limit
    ASSERT_EQ(probe::share_count(s), 254u);
    // The whole text would normally be shared, but one more owner would raise the count to 255,
    // the frozen mark. The result gets its own block and the count stays at 254.
    const S sub = s.substr(0, npos);
    EXPECT_NE(sub.c_str(), s.c_str());
    EXPECT_EQ(probe::name(probe::state(sub)), probe::name(State::sole));
    EXPECT_EQ(probe::share_count(s), 254u);
}

} // namespace
