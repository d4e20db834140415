// SPDX-License-Identifier: BSL-1.0
// Construction, assignment and capacity: which forms share, freeze, unshare or
// trim, and what resize, reserve and swap keep.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/storage_states.h"

namespace {

PROBE_STRING_TABLE_SUITE(StringConstruct);

// The rows are split by what the source covers. Taking the whole of abcd shares its block, a
// proper part is copied into a sole block, and a result without units takes no block at all. The
// iterator range is the odd one out: it copies and leaves the new string frozen.
TYPED_TEST(StringConstruct, EachConstructorBuildsItsStorage) {
    using S = TypeParam;
    const S abcd = this->text("abcd");
    // The address returned by c_str() serves as the identity of a block throughout these tests:
    // equal addresses mean the same block, different ones mean that units were copied.
    const typename S::value_type* units = abcd.c_str();
    // A literal 0 is also a null pointer constant, so it could select or confuse a pointer
    // overload. A named unsigned can only be a count, which keeps S(units, no_units) the counted
    // form and S(no_units, ch) the fill form.
    const unsigned no_units = 0;
    struct Row {
        const char* name;
        std::function<S()> build;
        const char* text;
        State state;
        bool shares; // abcd's block
    };
    // Position 4 equals the length of "abcd" and is still valid, giving an empty string without
    // storage. Position 5 is the first one refused, as the next test shows.
    const std::vector<Row> rows = {
        {"part: all of it", [&] { return S(abcd, 0, npos); }, "abcd", State::shared, true},
        {"part: all but the last", [&] { return S(abcd, 0, 3); }, "abc", State::sole, false},
        {"part: from the middle", [&] { return S(abcd, 1, 2); }, "bc", State::sole, false},
        {"part: from the end", [&] { return S(abcd, 4, npos); }, "", State::none, false},
        {"counted", [&] { return S(units + 1, 2); }, "bc", State::sole, false},
        {"counted, zero units", [&] { return S(units, no_units); }, "", State::none, false},
        {"zero-terminated", [&] { return S(units); }, "abcd", State::sole, false},
        {"n copies", [&] { return S(3u, this->u('q')); }, "qqq", State::sole, false},
        {"zero copies", [&] { return S(no_units, this->u('q')); }, "", State::none, false},
        {"range", [&] { return S(units + 1, units + 4); }, "bcd", State::frozen, false},
        {"empty range", [&] { return S(units, units); }, "", State::none, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const S s = row.build();
        EXPECT_EQ(probe::to_host(s), this->host(row.text));
        EXPECT_EQ(probe::name(probe::state(s)), probe::name(row.state));
        EXPECT_EQ(s.c_str() == abcd.c_str(), row.shares);
        // Capacity does not follow the exact length: "bc", "bcd" and "abcd" all get 31, and only a
        // string without storage reports 0.
        EXPECT_EQ(s.capacity(), row.state == State::none ? 0u : 31u);
        // A frozen string is copied, never shared.
        const S copy = s; // NOLINT(performance-unnecessary-copy-initialization): the copy is tested
        // Strings in the none state are expected to compare equal here too, so two strings without
        // a block must give the same c_str() address.
        EXPECT_EQ(copy.c_str() == s.c_str(), row.state != State::frozen);
    }
}

// The arguments have to be checked before a block is allocated or shared, so that a constructor
// that raises leaves nothing behind.
TYPED_TEST(StringConstruct, ConstructorsRaiseBeforeTakingABlock) {
    using S = TypeParam;
    const S abcd = this->text("abcd");
    const unsigned max = S().max_size();
    // A start of 5 is past the end of four units and raises although the count is 0, so the
    // position is checked regardless of how much would be copied.
    EXPECT_THROW(S(abcd, 5, 0), zub::out_of_range);
    EXPECT_THROW(S(npos, this->u('q')), zub::length_error);
    EXPECT_THROW(S(max + 1, this->u('q')), zub::length_error);
    // The count covers owners besides the string itself, so 0 means that the refused part
    // constructor did not leave a reference on abcd's block.
    EXPECT_EQ(probe::share_count(abcd), 0u);
}

// From each starting state of "abcde": sole and frozen of capacity 31,
// shared, none. Whole-value assignments trim; the range assignment freezes.
TYPED_TEST(StringConstruct, AssignmentsShareTrimOrFreezeByTheirRules) {
    using S = TypeParam;
    using U = typename S::value_type;
    // One source serves the table at several offsets: range + 37 is a text of three units, range +
    // 40 points at the terminator and so is an empty text, and all 40 units are too many for a
    // capacity of 31.
    const S forty(40, this->u('w'));
    const U* range = forty.c_str();
    constexpr State sole = State::sole, none = State::none, frozen = State::frozen;
    constexpr Block same = Block::same, moved = Block::moved;
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        After none, sole, shared, frozen;
    };
    // The four results in a row stand for the starts none, sole, shared and frozen, each giving
    // the state, whether the block is the same, and the capacity. A shared start has to move,
    // since writing in place would change the other owner. A frozen start stays frozen while its
    // block is reused, but a whole-value assignment that needs a new block ends up sole. Forty
    // units do not fit 31 and give 63.
    const std::vector<Row> rows = {
        {"assign(n, ch) that fits",
         [&](S& s) { s.assign(10, this->u('q')); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"assign(n, ch) that does not fit",
         [&](S& s) { s.assign(40, this->u('q')); },
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"assign(0, ch)",
         [&](S& s) { s.assign(0, this->u('q')); },
         {none, same, 0},
         {none, moved, 0},
         {none, moved, 0},
         {none, moved, 0}},
        {"operator=(ch)",
         [&](S& s) { s = this->u('q'); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"operator=(s)",
         [&](S& s) { s = range + 37; },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"assign(s) of an empty text",
         [&](S& s) { s.assign(range + 40); },
         {none, same, 0},
         {none, moved, 0},
         {none, moved, 0},
         {none, moved, 0}},
        {"assign(first, last)",
         [&](S& s) { s.assign(range, range + 3); },
         {frozen, moved, 31},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"assign(first, last) of nothing keeps the block",
         [&](S& s) { s.assign(range, range); },
         {none, same, 0},
         {frozen, same, 31},
         {frozen, moved, 31},
         {frozen, same, 31}},
        {"assign(first, last) that does not fit",
         [&](S& s) { s.assign(range, range + 40); },
         {frozen, moved, 63},
         {frozen, moved, 63},
         {frozen, moved, 63},
         {frozen, moved, 63}},
        {"assign(str, pos, n) of a part",
         [&](S& s) { s.assign(forty, 1, 2); },
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"assign(str, pos, n) from the end",
         [&](S& s) { s.assign(forty, 40, 2); },
         {none, same, 0},
         {none, moved, 0},
         {none, moved, 0},
         {none, moved, 0}},
    };
    probe::expect_state_rows<S>(rows, "abcde");
}

// Both kinds of assignment put three units or fewer into a block of capacity 127. A whole value
// gives the large block up for one of 31, while a range writes into the block it finds and freezes
// it, even when the range is empty.
TYPED_TEST(StringConstruct, LargeBlocksAreTrimmedByWholeValuesButNotByRanges) {
    using S = TypeParam;
    // The source is a separate string, so a row that releases the block of s cannot invalidate the
    // units being read.
    const S src = this->text("abc");
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        unsigned capacity;
        State state;
        bool same_block;
    };
    const std::vector<Row> rows = {
        {"assign(n, ch)", [&](S& s) { s.assign(3, this->u('q')); }, 31, State::sole, false},
        {"assign(s, n)", [&](S& s) { s.assign(src.c_str(), 3); }, 31, State::sole, false},
        {"assign(first, last)", [&](S& s) { s.assign(src.c_str(), src.c_str() + 3); }, 127,
         State::frozen, true},
        {"assign(first, last) of nothing", [&](S& s) { s.assign(src.c_str(), src.c_str()); }, 127,
         State::frozen, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        S s = this->text("abcdefgh");
        s.reserve(100);
        // Asking for 100 gives 127. The check is fatal because the rows prove nothing about
        // trimming unless the block is larger than 31 to begin with.
        ASSERT_EQ(s.capacity(), 127u);
        // The address is taken after reserve, which has just replaced the block that "abcdefgh"
        // was built in.
        const typename S::value_type* block = s.c_str();
        row.op(s);
        EXPECT_EQ(s.capacity(), row.capacity);
        EXPECT_EQ(probe::name(probe::state(s)), probe::name(row.state));
        EXPECT_EQ(s.c_str() == block, row.same_block);
    }
}

// The string starts out shared because that shows the most: an assignment that unshared or
// released the block before checking its arguments would leave a different state or address, even
// with the text intact.
TYPED_TEST(StringConstruct, AssignmentsRaiseAndLeaveTheStringAsItWas) {
    using S = TypeParam;
    const S abcd = this->text("abcd");
    const unsigned max = S().max_size();
    const std::vector<std::pair<const char*, std::function<void(S&)>>> out_of_range = {
        {"assign(str, L + 1, 0)", [&](S& s) { s.assign(abcd, 5, 0); }},
    };
    // Two sizes are tried for each operation. max + 1 is the smallest length that must be refused,
    // and npos is the largest value, where adding room for a terminator would wrap round to a
    // small number.
    const std::vector<std::pair<const char*, std::function<void(S&)>>> length_error = {
        {"assign(npos, ch)", [&](S& s) { s.assign(npos, this->u('q')); }},
        {"assign(max + 1, ch)", [&](S& s) { s.assign(max + 1, this->u('q')); }},
        {"reserve(npos)", [&](S& s) { s.reserve(npos); }},
        {"reserve(max + 1)", [&](S& s) { s.reserve(max + 1); }},
    };
    for (const auto& row : out_of_range) {
        // A fresh subject for each row keeps a failure in one row from spoiling the starting state
        // of the next.
        probe::Subject<S> x(State::shared, "abcde");
        EXPECT_THROW(row.second(x.s), zub::out_of_range) << row.first;
        probe::expect_after(x, State::shared, After{State::shared, Block::same, 31}, "abcde");
    }
    for (const auto& row : length_error) {
        probe::Subject<S> x(State::shared, "abcde");
        EXPECT_THROW(row.second(x.s), zub::length_error) << row.first;
        probe::expect_after(x, State::shared, After{State::shared, Block::same, 31}, "abcde");
    }
}

TYPED_TEST(StringConstruct, ResizeAndReserveKeepWhatTheyCan) {
    using S = TypeParam;
    constexpr State sole = State::sole, none = State::none, shared = State::shared,
                    frozen = State::frozen;
    constexpr Block same = Block::same, moved = Block::moved;
    struct Row {
        const char* name;
        std::function<void(S&)> op;
        const char* text; // from "abcde"; "" from none unless the op adds units
        After none, sole, shared, frozen;
    };
    // Resizing counts as a write, so a shared string gets its own block even when the length does
    // not change. Reserving within the capacity does not, so the string stays shared. resize(0)
    // keeps the block, unlike assign(0, ch), which drops it. Growth past 31 gives a sole block
    // from any start.
    const std::vector<Row> rows = {
        {"resize to the same length",
         [](S& s) { s.resize(s.size()); },
         "abcde",
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"resize shorter",
         [](S& s) { s.resize(s.size() == 0 ? 0 : 2); },
         "ab",
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"resize(0) keeps the block",
         [](S& s) { s.resize(0); },
         "",
         {none, same, 0},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"resize longer within the capacity",
         [](S& s) { s.resize(s.size() + 2, 'x'); },
         "abcdexx",
         {sole, moved, 31},
         {sole, same, 31},
         {sole, moved, 31},
         {frozen, same, 31}},
        {"resize longer, past the capacity",
         [](S& s) { s.resize(40); },
         nullptr,
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63},
         {sole, moved, 63}},
        {"reserve within the capacity",
         [](S& s) { s.reserve(s.capacity()); },
         "abcde",
         {none, same, 0},
         {sole, same, 31},
         {shared, same, 31},
         {frozen, same, 31}},
        {"reserve(0)",
         [](S& s) { s.reserve(0); },
         "abcde",
         {none, same, 0},
         {sole, same, 31},
         {shared, same, 31},
         {frozen, same, 31}},
        {"reserve beyond the capacity",
         [](S& s) { s.reserve(100); },
         "abcde",
         {sole, moved, 127},
         {sole, moved, 127},
         {sole, moved, 127},
         {sole, moved, 127}},
    };
    // The text is compared only where the row's literal can describe it. Growth to 40 adds 35 zero
    // units, which a zero-terminated literal cannot express, hence nullptr. A start without
    // storage holds no "abcde", so "abcdexx" would really be "xx" there.
    probe::expect_state_rows<S>(rows, "abcde", [this](const Row& row, const S& s, State start) {
        if (row.text != nullptr && start != State::none) {
            EXPECT_EQ(probe::to_host(s), this->host(row.text));
        }
    });
}

TYPED_TEST(StringConstruct, ResizeFillsWithTheGivenUnitOrZero) {
    using S = TypeParam;
    using U = typename S::value_type;
    S s = this->text("ab");
    s.resize(4);
    s.resize(6, this->u('q'));
    // The array is compared by its length of six, because the two zero units in the middle would
    // end a zero-terminated comparison after "ab".
    const U want[] = {U('a'), U('b'), 0, 0, U('q'), U('q')};
    EXPECT_EQ(probe::to_host(s), probe::Host<U>(want, want + 6));
    EXPECT_EQ(s.size(), 6u);
    S none;
    // Resizing a string without storage to nothing must not allocate a block just to hold a
    // terminator.
    none.resize(0);
    EXPECT_FALSE(probe::has_storage(none));
}

TYPED_TEST(StringConstruct, ReserveOnAFrozenStringUnfreezesItsNewBlock) {
    using S = TypeParam;
    S s = this->text("abc");
    // Calling begin() on a non-const string freezes it, since the caller may now write through the
    // iterator. Without this call the copy below would share in any case and the test would show
    // nothing.
    s.begin();
    s.reserve(40);
    const S copy = s;
    EXPECT_EQ(copy.c_str(), s.c_str()); // shares again
    S none;
    // Reserving gives an empty string a block with no units in it, and the terminator has to be
    // written at once for c_str() to be valid.
    none.reserve(100);
    EXPECT_EQ(none.capacity(), 127u);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.c_str()[0], 0);
}

TYPED_TEST(StringConstruct, SwapExchangesBlocksWithTheirStates) {
    using S = TypeParam;
    probe::Subject<S> a(State::shared, "abcde"), b(State::frozen, "xy");
    S none;
    // Both addresses are recorded before the swap, so the checks can tell an exchange of blocks
    // from a copy of their texts.
    const typename S::value_type* a_text = a.s.c_str();
    const typename S::value_type* b_text = b.s.c_str();
    a.s.swap(b.s);
    EXPECT_EQ(a.s.c_str(), b_text);
    EXPECT_EQ(b.s.c_str(), a_text);
    EXPECT_EQ(a.s.size(), 2u);
    EXPECT_EQ(b.s.size(), 5u);
    EXPECT_EQ(probe::name(probe::state(a.s)), probe::name(State::frozen));
    EXPECT_EQ(probe::share_count(b.s), 1u); // still shared with a's keeper
    // Swapping with a string that has no storage hands the block over and leaves the other side
    // with none, without an allocation for the empty side.
    b.s.swap(none);
    EXPECT_FALSE(probe::has_storage(b.s));
    EXPECT_EQ(none.c_str(), a_text);
    EXPECT_EQ(none.capacity(), 31u);
    // A self-swap must leave the block, its text and its length in place.
    none.swap(none);
    EXPECT_EQ(none.c_str(), a_text);
    EXPECT_EQ(none.size(), 5u);
}

TYPED_TEST(StringConstruct, EmptyAndGetAllocator) {
    using S = TypeParam;
    S s;
    EXPECT_TRUE(s.empty());
    s = this->text("a");
    EXPECT_FALSE(s.empty());
    // Erasing all units empties the text but keeps the block, so empty() and having no storage are
    // separate conditions.
    s.erase(0, npos);
    EXPECT_TRUE(s.empty());
    EXPECT_TRUE(probe::has_storage(s));
    const typename S::allocator_type a = s.get_allocator();
    // Constructing from an allocator alone takes no block, just like the default constructor.
    const S other(a);
    EXPECT_FALSE(probe::has_storage(other));
}

} // namespace
