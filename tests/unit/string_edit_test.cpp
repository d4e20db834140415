// SPDX-License-Identifier: BSL-1.0
// Editing: the storage state each family leaves, and the edges of the algorithms
// (tail moves, the ends of the text, zero-unit edits, iterator results, the
// length check). Text results in general are the differential test's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/storage_states.h"

namespace {

// Typed tests that apply edits (append, insert, erase, replace, resize) to each string type and
// check the text, the state and capacity of the storage block, the iterators returned and the
// exceptions raised. The tables of callables pair an edit with its expected outcome; a loop puts a
// fresh string in a known state, runs the edit and compares. The starting state decides whether an
// edit may write in place: a shared block must stay intact for its other owner, while a frozen
// one, reached through begin(), is still written in place as long as the new length fits its
// capacity.
PROBE_STRING_TABLE_SUITE(StringEdit);

// What each edit leaves, from each starting state of "abcde" (capacity 31). A
// string without storage starts empty.
TYPED_TEST(StringEdit, EachFamilyLeavesTheStorageStateOfItsRules) {
    using S = TypeParam;
    using U = typename S::value_type;
    const S three = this->text("xyz");
    // Longer than the starting capacity of 31, so these units can never fit in place: 5 + 40 = 45
    // units end up in a block of capacity 63.
    const S forty(40, this->u('w'));
    // Points into the block of forty, which is const and outlives the rows, so range, range + 3
    // and range + 40 stay valid as source pointers in every op.
    const U* range = forty.c_str();
    constexpr State sole = State::sole, none = State::none, shared = State::shared,
                    frozen = State::frozen;
    constexpr Block same = Block::same, moved = Block::moved;
    // One edit with four expected outcomes, one for each starting state. An After holds the
    // resulting state, whether the block is still the one the string started with, and the
    // capacity. The op takes its string by reference so that the same row can run on a new string
    // for each column.
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        After none, sole, shared, frozen;
    };
    // Reading a row: "append 3 units" needs 8 units, so a string without storage gets a block, a
    // sole or frozen one is written in place, and a shared one moves to its own block. In the
    // iterator rows begin() has nothing to freeze when there is no block, so "insert(it, n, ch)"
    // ends sole from none but frozen from sole; "insert(it, ch)" freezes again afterwards and ends
    // frozen from both. Even an iterator range of nothing freezes an existing block, unlike append
    // with a count of 0.
    const std::vector<Row> rows = {
        // append and insert: only units put in touch the storage
        {"append 0 units",
         [&](S& s) { s.append(range, 0u); },
         {none, same, 0},
         {sole, same, 31},
         {shared, same, 31},
         {frozen, same, 31}},
        {"append 3 units",
         [&](S& s) { s.append(three); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"append beyond the capacity",
         [&](S& s) { s.append(range, 40); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"insert 0 units",
         [&](S& s) { s.insert(0, three, 3, 1); },
         {none, same, 0},
         {sole, same, 31},
         {shared, same, 31},
         {frozen, same, 31}},
        {"insert 3 units",
         [&](S& s) { s.insert(0u, range, 3u); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"insert beyond the capacity",
         [&](S& s) { s.insert(0u, 40u, this->u('q')); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        // erase and the position forms of replace always unshare
        {"erase nothing",
         [&](S& s) { s.erase(0u, 0u); },
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"erase 2 units",
         [&](S& s) { s.erase(0u, 2u); },
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"erase everything: the block stays",
         [&](S& s) { s.erase(0u, npos); },
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"replace nothing by nothing",
         [&](S& s) { s.replace(0u, 0u, range, 0u); },
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"replace 2 units by 3",
         [&](S& s) { s.replace(0, 2, three); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"replace 1 unit by 40",
         [&](S& s) { s.replace(0, 1, forty, 0, npos); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"replace everything by nothing",
         [&](S& s) { s.replace(0, npos, 0, this->u('q')); },
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        // the iterator forms freeze through begin(); some freeze again after the edit
        {"insert(it, ch)",
         [&](S& s) { s.insert(s.begin(), this->u('q')); },
         {frozen, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"insert(it, n, ch)",
         [&](S& s) { s.insert(s.begin(), 2, this->u('q')); },
         {sole, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"insert(it, n, ch) beyond the capacity",
         [&](S& s) { s.insert(s.begin(), 40, this->u('q')); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"erase(it)",
         [&](S& s) { s.erase(s.begin()); },
         {none, same, 0},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"erase(first, last)",
         [&](S& s) { s.erase(s.begin(), s.end()); },
         {none, same, 0},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"replace(first, last, str)",
         [&](S& s) { s.replace(s.begin(), s.end(), three); },
         {sole, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"replace(first, last, s, n) beyond the capacity",
         [&](S& s) { s.replace(s.begin(), s.end(), range, 40); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"replace(first, last, first2, last2)",
         [&](S& s) { s.replace(s.begin(), s.end(), range, range + 3); },
         {frozen, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"replace(first, last, first2, last2) beyond the capacity",
         [&](S& s) { s.replace(s.begin(), s.begin(), range, range + 40); },
         {frozen, moved, 63},
         {frozen, moved, 63},
         {frozen, moved, 63},
         {frozen, moved, 63}},
        {"append(first, last) of nothing",
         [&](S& s) { s.append(range, range); },
         {none, same, 0},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"insert(it, first, last)",
         [&](S& s) { s.insert(s.end(), range, range + 3); },
         {frozen, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
    };
    // The ops capture three, forty, range and this by reference, so the rows have to run before
    // this test returns.
    probe::expect_state_rows<S>(rows, "abcde");
}

// The tail is the text behind the removed part, and it overlaps its own destination, so the order
// of moving and writing matters. Replacing 3 units of "abcdef" at 1 by "X" brings "ef" from index
// 4 down to 2; replacing 1 unit by "XYZ" pushes "cdef" from 2 up to 4, and writing the new units
// first would overwrite "cd". The equal-length row needs no move at all. The 31-unit texts fill
// capacity 31 exactly, so any growth there also needs a new block.
TYPED_TEST(StringEdit, ReplaceMovesTheTailBeforeShrinkingAndAfterGrowing) {
    using S = TypeParam;
    // Removes m units of text at pos and puts with in their place. An m of npos reaches to the end
    // of the text, as in the row that turns "abcdef" into "abZ".
    struct Row {
        const char* text;
        unsigned pos, m;
        const char* with;
        const char* result;
    };
    const Row rows[] = {
        {"abcdef", 1, 3, "X", "aXef"},
        {"abcdef", 1, 1, "XYZ", "aXYZcdef"},
        {"abcdef", 1, 2, "XY", "aXYdef"},
        {"abcdef", 2, npos, "Z", "abZ"},
        {"abcdef", 0, 6, "", ""},
        {"abcdef", 6, 0, "gh", "abcdefgh"},
        {"abcdef", 3, 0, "", "abcdef"},
        // the block is full: the tail moves after the storage step has made room
        {"abcdefghijklmnopqrstuvwxyz01234", 1, 1, "XYZ", "aXYZcdefghijklmnopqrstuvwxyz01234"},
        {"abcdefghijklmnopqrstuvwxyz01234", 30, 1, "XY", "abcdefghijklmnopqrstuvwxyz0123XY"},
    };
    for (const Row& row : rows) {
        // The rows have no names, so the trace is built from the inputs; the second one reads
        // "abcdef 1,1 <- XYZ".
        SCOPED_TRACE(std::string(row.text) + " " + std::to_string(row.pos) + "," +
                     std::to_string(row.m) + " <- " + row.with);
        const S with = this->text(row.with);
        // b shares the block of a, so the replace on a has to leave that block before it writes. c
        // and d are built separately, which lets each overload start from the full original text.
        S a = this->text(row.text), b = a, c = this->text(row.text), d = this->text(row.text);
        a.replace(row.pos, row.m, with);                      // string, from a shared block
        c.replace(row.pos, row.m, with.c_str(), with.size()); // array
        // The range form takes iterators instead of a position and a count; min keeps the last one
        // from passing the end of the text.
        d.replace(d.begin() + row.pos, d.begin() + std::min<unsigned>(row.pos + row.m, d.size()),
                  with.c_str(), with.c_str() + with.size()); // range
        // The three overloads must agree on the result, whichever way the source and the removed
        // part are given.
        for (const S* s : {&a, &c, &d})
            EXPECT_EQ(probe::to_host(*s), this->host(row.result));
        // The sharer must still read the original text; a replace that wrote into the common block
        // would show up here.
        EXPECT_EQ(probe::to_host(b), this->host(row.text));
        if (*row.result == 0) { // removing everything keeps the (unshared) block
            EXPECT_TRUE(probe::has_storage(a));
        }
    }
}

// With "abc", L is 3: position 3 is valid and 4 raises, even when no unit would be erased or
// inserted. The same rule holds for a position in the two-unit source, where 2 yields zero units
// and 3 raises.
TYPED_TEST(StringEdit, PositionsAtTheEndAreAcceptedAndOneBeyondRaises) {
    using S = TypeParam;
    const S src = this->text("xy");
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        const char* result; // null: raises out_of_range
    };
    const std::vector<Row> rows = {
        {"insert at L", [&](S& s) { s.insert(3, src); }, "abcxy"},
        {"insert at L + 1", [&](S& s) { s.insert(4, src); }, nullptr},
        {"insert at npos", [&](S& s) { s.insert(npos, 1, this->u('q')); }, nullptr},
        {"insert from the source's end", [&](S& s) { s.insert(1, src, 2, 5); }, "abc"},
        {"insert from beyond the source", [&](S& s) { s.insert(1, src, 3, 0); }, nullptr},
        {"append from beyond the source", [&](S& s) { s.append(src, 3, 0); }, nullptr},
        {"erase at L", [&](S& s) { s.erase(3, npos); }, "abc"},
        {"erase at L + 1, nothing", [&](S& s) { s.erase(4, 0); }, nullptr},
        {"replace at L", [&](S& s) { s.replace(3, 9, src); }, "abcxy"},
        {"replace at L + 1", [&](S& s) { s.replace(4, 0, src); }, nullptr},
        {"replace from beyond the source", [&](S& s) { s.replace(0, 1, src, 3, 1); }, nullptr},
        {"this position is checked first", [&](S& s) { s.replace(9, 0, src, 9, 0); }, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Built anew for each row, so one edit never affects the next, and shared, so that a block
        // given up too early can be seen.
        probe::Subject<S> x(State::shared, "abc");
        if (row.result == nullptr) {
            EXPECT_THROW(row.op(x.s), zub::out_of_range);
            // A refused position leaves the string still sharing its block. This covers erase and
            // replace too, which unshare on success: both positions must be checked before the
            // storage is touched.
            probe::expect_after(x, State::shared, After{State::shared, Block::same, 31}, "abc");
        } else {
            row.op(x.s);
            EXPECT_EQ(probe::to_host(x.s), this->host(row.result));
        }
    }
}

TYPED_TEST(StringEdit, ZeroUnitAppendsAndInsertsLeaveTheStorageAsItWas) {
    using S = TypeParam;
    const S empty, src = this->text("xy");
    // Holds just the terminator, so the append overload that measures its text finds a length of
    // zero.
    const typename S::value_type nothing[] = {0};
    const std::vector<std::pair<const char*, std::function<void(S&)>>> rows = {
        {"append(str) of an empty string", [&](S& s) { s.append(empty); }},
        {"append(str, spos, n) from the source's end", [&](S& s) { s.append(src, 2, npos); }},
        {"append(s, 0)", [&](S& s) { s.append(src.c_str(), 0u); }},
        {"append(s) of an empty text", [&](S& s) { s.append(nothing); }},
        {"append(0, ch)", [&](S& s) { s.append(0, this->u('q')); }},
        {"operator+= of an empty string", [&](S& s) { s += empty; }},
        {"insert(pos, str) of an empty string", [&](S& s) { s.insert(0, empty); }},
        {"insert(pos, s, 0)", [&](S& s) { s.insert(0u, src.c_str(), 0u); }},
        {"insert(pos, 0, ch)", [&](S& s) { s.insert(0u, 0u, this->u('q')); }},
        {"insert(pos, str, spos, 0)", [&](S& s) { s.insert(0, src, 1, 0); }},
        {"resize to the same length, when there is no block",
         [&](S& s) {
             // Only a string without a block has length 0 here. On the shared "abc" a resize(0)
             // would be a real shortening, so the op does nothing there and the row's expectation
             // still holds.
             if (!probe::has_storage(s))
                 s.resize(0);
         }},
    };
    // These two states reveal a needless storage step: none would gain a block, and shared would
    // move to one of its own.
    for (const auto& row : rows)
        for (State start : {State::none, State::shared}) {
            SCOPED_TRACE(std::string(row.first) + " " + probe::describe(start));
            probe::Subject<S> x(start, "abc");
            row.second(x.s);
            // The state, the block and the capacity must all be unchanged: 0 without a block, 31
            // with the shared one.
            probe::expect_after(x, start,
                                After{start, Block::same, start == State::none ? 0u : 31u}, "abc");
        }
}

TYPED_TEST(StringEdit, IteratorFormsAnswerWithTheRightIterator) {
    using S = TypeParam;
    S s = this->text("abc");
    // The result points at the new unit, now at index 1 of "axbc".
    auto it = s.insert(s.begin() + 1, this->u('x'));
    EXPECT_EQ(it, s.begin() + 1);
    EXPECT_EQ(*it, this->u('x'));

    s = this->text("abc");
    // Erasing at end() is accepted: it removes nothing and answers end().
    it = s.erase(s.end());
    EXPECT_EQ(it, s.end());
    EXPECT_EQ(probe::to_host(s), this->host("abc"));

    // Removing [1, 2) leaves "ac", and the result points at the unit that followed the removed
    // part, the c now at index 1.
    it = s.erase(s.begin() + 1, s.begin() + 2);
    EXPECT_EQ(it, s.begin() + 1);
    EXPECT_EQ(*it, this->u('c'));

    it = s.erase(s.begin());
    EXPECT_EQ(it, s.begin());
    EXPECT_EQ(probe::to_host(s), this->host("c"));

    // A removed range whose last lies before its first runs to the end.
    s = this->text("abcdef");
    // Everything from index 4 goes, although the given last is 2, so "abcd" remains and the result
    // is its end.
    it = s.erase(s.begin() + 4, s.begin() + 2);
    EXPECT_EQ(probe::to_host(s), this->host("abcd"));
    EXPECT_EQ(it, s.end());

    // insert at end() appends; an empty source range removes [first, last).
    s = this->text("abc");
    const S src = this->text("de");
    s.insert(s.end(), src.c_str(), src.c_str() + 2);
    EXPECT_EQ(probe::to_host(s), this->host("abcde"));
    // Removes "bc" from "abcde" and puts nothing in its place.
    s.replace(s.begin() + 1, s.begin() + 3, src.c_str(), src.c_str());
    EXPECT_EQ(probe::to_host(s), this->host("ade"));

    S none;
    // A string without storage has null iterators; erasing through them must answer null and not
    // touch memory.
    EXPECT_EQ(none.erase(none.begin()), nullptr);
    EXPECT_EQ(none.erase(none.begin(), none.end()), nullptr);
    // The insert allocates the first block, so the null iterator passed in is of no further use
    // and the returned one has to point into the new block.
    it = none.insert(none.begin(), this->u('q'));
    EXPECT_EQ(it, none.begin());
    EXPECT_EQ(probe::to_host(none), this->host("q"));
}

// A new length of npos or more fails the length check before anything changes;
// one above max_size() fails in the storage step, after erase and replace have
// unshared.
TYPED_TEST(StringEdit, TooLongALengthRaisesAndLeavesTheTextAsItWas) {
    using S = TypeParam;
    // L is the length of "abcde". The counts below are computed from it so that the new length
    // lands exactly on a limit: appending npos - L gives npos, and max + 1 - L gives max + 1.
    const unsigned L = 5, max = S().max_size();
    const S src = this->text("xy");
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        // Tells at which step the edit failed. Replacing 2 units leaves 3, so a count of npos - 3
        // gives npos and fails while still shared, whereas max + 1 - 3 gives max + 1 and fails
        // once the string is sole. The iterator rows end frozen because begin() runs before the
        // edit does.
        State after; // from shared
    };
    const std::vector<Row> rows = {
        {"append(n, ch): L + n = npos", [&](S& s) { s.append(npos - L, this->u('q')); },
         State::shared},
        {"append(n, ch): L + n = max + 1", [&](S& s) { s.append(max + 1 - L, this->u('q')); },
         State::shared},
        {"insert(pos, n, ch): L + n = npos", [&](S& s) { s.insert(2, npos - L, this->u('q')); },
         State::shared},
        {"insert(pos, n, ch): n = npos", [&](S& s) { s.insert(0u, npos, this->u('q')); },
         State::shared},
        {"insert(it, n, ch): frozen by then",
         [&](S& s) { s.insert(s.begin(), npos, this->u('q')); }, State::frozen},
        {"replace(pos, m, n, ch): L - m + n = npos",
         [&](S& s) { s.replace(1, 2, npos - (L - 2), this->u('q')); }, State::shared},
        {"replace(pos, m, n, ch): L - m + n = max + 1",
         [&](S& s) { s.replace(1, 2, max + 1 - (L - 2), this->u('q')); }, State::sole},
        {"replace(first, last, first2, last2): reversed source",
         [&](S& s) { s.replace(s.begin(), s.end(), src.c_str() + 2, src.c_str()); }, State::frozen},
        {"resize(npos)", [&](S& s) { s.resize(npos); }, State::shared},
        {"resize(max + 1)", [&](S& s) { s.resize(max + 1, this->u('q')); }, State::shared},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        probe::Subject<S> x(State::shared, "abcde");
        EXPECT_THROW(row.op(x.s), zub::length_error);
        // Whatever step raised, the text must be complete; even an edit that had already unshared
        // may not have moved or removed a unit.
        EXPECT_EQ(probe::to_host(x.s), this->host("abcde"));
        // A string still shared must have its old block; one that ended sole or frozen left it for
        // a copy. The capacity is 31 either way, since the larger block was never obtained.
        probe::expect_after(
            x, State::shared,
            After{row.after, row.after == State::shared ? Block::same : Block::moved, 31}, "abcde");
    }
}

} // namespace
