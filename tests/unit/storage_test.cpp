// SPDX-License-Identifier: BSL-1.0
// The string's storage and sharing, for both unit types from one set of tables:
// capacities, the trim rule, sharing and its limit, the frozen mark, the sharing
// and counted assignments, and the private storage members themselves.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "support/probe.h"

// Copies that are never used are what these tests observe, and a library
// string is built from a host string's c_str() on purpose.
// NOLINTBEGIN(performance-unnecessary-copy-initialization,readability-redundant-string-cstr)
namespace {

using probe::State;

// Drives two string types through assignments, copies and private storage calls, then compares
// text, block address, capacity, length and share count with tabled results. The usual path is to
// build a string with in_block, bring it into a sole, shared, frozen or storage-free state with
// enter, note its c_str(), run the operation and finish with expect_sound. An unchanged c_str() is
// the proof that the block was kept. Share counts number the other owners, so 0 means sole, and
// 255 marks a frozen block. Strings placed in `others` must outlive the checks, because destroying
// one lowers the count under test.
template <class S>
class StorageTest : public ::testing::Test {
protected:
    typedef typename S::value_type C;
    typedef probe::Storage<S> Private;

    static S make(const std::string& ascii) { return probe::make<S>(ascii); }
    static probe::Host<C> host(const std::string& ascii) { return probe::host<S>(ascii); }
    static probe::Host<C> text(const S& s) { return probe::to_host(s); }
    static unsigned count(const S& s) { return probe::share_count(s); }

    // A sole string holding `ascii` in a block of `capacity` units (31, 63, ...).
    static S in_block(const std::string& ascii, unsigned capacity) {
        // Padding with '#' to exactly `capacity` units forces a block of that size: "old" with 127
        // gets 124 pad units, and 127 | 31 is 127. The capacity must therefore have its five low
        // bits set, and ascii must not be longer than it, or the unsigned subtraction wraps.
        S s = make(ascii + std::string(capacity - ascii.size(), '#'));
        // Assigning a string a part of itself shortens it without trimming. A counted assignment
        // of the same few units would replace a 127-unit block with one of 31.
        s.assign(s, 0, static_cast<unsigned>(ascii.size())); // keeps the block
        return s;
    }

    // Brings a sole string into `state`; a shared one gets its other owner in
    // `others`.
    static void enter(State state, S& s, std::deque<S>& others) {
        // The pushed copy shares the block of s, which takes its count from 0 to 1. For
        // State::sole no branch applies and s stays as built. State::none uses the counted
        // assignment of zero units because that form gives the block back, while s.assign(s, 0, 0)
        // would keep it with length 0.
        if (state == State::shared)
            others.push_back(s);
        else if (state == State::frozen)
            Private::freeze(s);
        else if (state == State::none)
            s.assign(s.c_str(), 0u);
    }

    // Checks the invariants every string keeps between operations.
    static void expect_sound(const S& s) {
        // A string without storage must still answer c_str() with a readable terminator, so its
        // pointer is compared with nullstr() and not with null. Both its size and its capacity
        // have to be 0.
        if (!probe::has_storage(s)) {
            EXPECT_EQ(s.size(), 0u);
            EXPECT_EQ(s.capacity(), 0u);
            EXPECT_EQ(s.c_str(), Private::nullstr());
        } else {
            EXPECT_LE(s.size(), s.capacity());
            EXPECT_LE(s.capacity(), s.max_size());
            // The terminator sits at index size(), one past the last unit, so a block needs room
            // for it beyond its capacity.
            EXPECT_EQ(s.c_str()[s.size()], 0) << "terminator";
        }
        // The raw fields are compared with the accessors so that a disagreement between the stored
        // and the reported value shows up here, whichever test caused it.
        EXPECT_EQ(probe::length_field(s), s.size());
        EXPECT_EQ(probe::reserved_field(s), s.capacity());
        EXPECT_EQ(s.data(), s.c_str());
        EXPECT_EQ(s.length(), s.size());
    }
};
using StringTypes = ::testing::Types<zub::string, zub::wstring>;
TYPED_TEST_SUITE(StorageTest, StringTypes);

TYPED_TEST(StorageTest, ObjectLayoutAndConstants) {
    using S = TypeParam;
    static_assert(sizeof(typename S::size_type) == 4, "32-bit sizes");
    const S s = this->make("abc");
    EXPECT_EQ(probe::text_field(s), s.c_str());
    EXPECT_EQ(probe::length_field(s), 3u);
    // Three units are rounded up to 3 | 31 = 31.
    EXPECT_EQ(probe::reserved_field(s), 31u);
    EXPECT_EQ(S::npos, 0xFFFFFFFFu);
    // Both limits equal npos divided by the unit size, less 2: 0xFFFFFFFF - 2 for one-byte units
    // and 0x7FFFFFFF - 2 for two-byte units.
    EXPECT_EQ(s.max_size(), sizeof(typename S::value_type) == 1 ? 0xFFFFFFFDu : 0x7FFFFFFDu);
}

TYPED_TEST(StorageTest, EveryStringWithoutStorageReadsTheOneStaticTerminator) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    const auto none = probe::units<S>("");
    S with_storage = this->make("abc");
    // This string has owned a block and gives it back through a count of zero, so the list also
    // covers a string that lost its storage, not just ones that start empty.
    with_storage.assign(with_storage.c_str(), 0u);
    const S cases[] = {S(), S(S()), S(none.c_str()), this->make(""), with_storage};
    for (const S& s : cases) {
        EXPECT_FALSE(probe::has_storage(s));
        // Comparing addresses, not just the unit read, shows that these strings point at one
        // common terminator instead of each holding a zero of its own.
        EXPECT_EQ(s.c_str(), Private::nullstr());
        EXPECT_EQ(*s.c_str(), 0);
        this->expect_sound(s);
    }
}

TYPED_TEST(StorageTest, ANewValueGetsItsLengthWithTheFiveLowBitsSet) {
    using S = TypeParam;
    struct Case {
        unsigned length, capacity;
    };
    // The expected capacity is length | 31. Lengths 1 to 31 give 31, 32 gives 63, and 200 (binary
    // 11001000) gives 223 (11011111). The pairs 31/32, 63/64 and 95/96 sit on both sides of a
    // step.
    const Case cases[] = {{1, 31},  {3, 31},  {30, 31}, {31, 31},  {32, 63},
                          {63, 63}, {64, 95}, {95, 95}, {96, 127}, {200, 223}};
    for (const Case& c : cases) {
        std::string ascii(c.length, 'q');
        // With a zero in front, code that searched for the terminator would find length 0. The row
        // of length 1 consists of nothing but this zero and must still produce a sole block.
        ascii[0] = '\0'; // lengths are recorded, never measured
        const auto units = probe::units<S>(ascii);
        S s;
        s.assign(units.data(), c.length);
        EXPECT_EQ(s.capacity(), c.capacity) << c.length;
        EXPECT_EQ(probe::state(s), State::sole) << c.length;
        EXPECT_EQ(this->text(s), this->host(ascii));
        this->expect_sound(s);
    }
    const auto abc = probe::units<S>("abc");
    // This constructor receives no count, so here the terminator does decide the length.
    const S from_text(abc.c_str());
    EXPECT_EQ(from_text.capacity(), 31u);
    EXPECT_EQ(probe::state(from_text), State::sole);
    EXPECT_EQ(this->text(from_text), this->host("abc"));
}

TYPED_TEST(StorageTest, GrowthKeepingTheUnitsIsLinearAndNeverShrinks) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    S s = this->make("abc");
    struct Step {
        unsigned n, capacity;
    };
    // The steps run on one string, each starting from the block the previous one left. Asking for
    // 64 units with 63 available yields 95, so growth adds 32 units and does not double. The last
    // step asks for 10 and keeps 127, because trimming is off.
    const Step steps[] = {{31, 31}, {32, 63}, {63, 63}, {64, 95}, {96, 127}, {10, 127}};
    for (const Step& step : steps) {
        // grow returns true when the caller has units to write. It prepares the block but leaves
        // the length at 3, which is why the text still reads "abc" after each step.
        EXPECT_TRUE(Private::grow(s, step.n, false));
        EXPECT_EQ(s.capacity(), step.capacity) << step.n;
        EXPECT_EQ(this->text(s), this->host("abc")) << "the units move with the string";
        EXPECT_EQ(probe::state(s), State::sole);
        this->expect_sound(s);
    }
}

TYPED_TEST(StorageTest, LengthsAboveMaxSizeRaiseLengthErrorAndChangeNothing) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    S s = this->make("abc");
    const auto* before = s.c_str();
    const auto unit = probe::units<S>("x");
    // The source holds a single unit, so the length has to be refused before any unit is read.
    // max_size() + 1 is the first refused length and npos the largest value that can be passed.
    // grow must refuse with trimming off and on alike.
    const std::function<void(S&)> attempts[] = {
        [&](S& t) { t.assign(unit.data(), t.max_size() + 1); },
        [&](S& t) { t.assign(unit.data(), S::npos); },
        [](S& t) { Private::grow(t, t.max_size() + 1, false); },
        [](S& t) { Private::grow(t, t.max_size() + 1, true); },
    };
    for (const auto& attempt : attempts) {
        try {
            attempt(s);
            ADD_FAILURE() << "no length_error";
        } catch (const zub::length_error& e) {
            EXPECT_STREQ(e.what(), "string too long");
        }
        // The same address shows that the old block was not released before the throw. A string
        // that freed first and checked later would lose its value here.
        EXPECT_EQ(s.c_str(), before);
        EXPECT_EQ(this->text(s), this->host("abc"));
        EXPECT_EQ(s.capacity(), 31u);
    }
    if (sizeof(typename S::value_type) == 2) { // the first refused wide length
        // Written as a literal, the limit is tested independently of what max_size() reports:
        // 0x7FFFFFFD + 1.
        EXPECT_THROW(s.assign(unit.data(), 0x7FFFFFFEu), zub::length_error);
    }
}

TYPED_TEST(StorageTest, CopiesOfAWholeStringShareItsBlock) {
    using S = TypeParam;
    // Each form names the whole source, so each must share. In the last one the count is clipped
    // to what remains: 11 units are there, 21 are asked for, and 11 is again the whole.
    const std::function<void(S&, const S&)> copies[] = {
        [](S& to, const S& from) { to = from; },
        [](S& to, const S& from) { to.assign(from); },
        [](S& to, const S& from) { to.assign(from, 0, S::npos); },
        [](S& to, const S& from) { to.assign(from, 0, from.size()); },
        [](S& to, const S& from) { to.assign(from, 0, from.size() + 10); },
    };
    for (const auto& copy : copies) {
        S source = this->make("shared text");
        {
            // The target starts with a block of its own, so sharing also has to let go of that
            // block and take over the source's capacity along with its text.
            S to = this->make("old value of its own");
            copy(to, source);
            EXPECT_EQ(to.c_str(), source.c_str());
            EXPECT_EQ(to.size(), source.size());
            EXPECT_EQ(to.capacity(), source.capacity());
            EXPECT_EQ(this->count(source), 1u);
            // Copying from the copy must raise the same counter, since all three strings refer to
            // one block.
            const S third(to);
            EXPECT_EQ(third.c_str(), source.c_str());
            EXPECT_EQ(this->count(source), 2u) << "two more owners";
        }
        EXPECT_EQ(this->count(source), 0u) << "sole again";
        EXPECT_EQ(this->text(source), this->host("shared text"));
    }
    // The original may go first: the copy keeps the block.
    auto* source = new S(this->make("first"));
    const S copy(*source);
    // Deleting the original lowers the count from 1 to 0 but must not free the block, which the
    // copy still uses.
    delete source;
    EXPECT_EQ(probe::state(copy), State::sole);
    EXPECT_EQ(this->text(copy), this->host("first"));
}

TYPED_TEST(StorageTest, EmptyFrozenAndCrowdedSourcesAreCopiedNotShared) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    S empty_block = this->make("abc");
    empty_block.assign(empty_block, 0, 0); // keeps its block with length 0
    ASSERT_TRUE(probe::has_storage(empty_block));
    const S of_empty(empty_block);
    // A copy of an empty string ends without storage, even though the source has a block it could
    // have shared.
    EXPECT_FALSE(probe::has_storage(of_empty));
    EXPECT_EQ(this->count(empty_block), 0u);

    S frozen = this->make("frozen");
    Private::freeze(frozen);
    const S of_frozen(frozen);
    // A frozen block may still be written through a reference or iterator handed out earlier, so a
    // copy that shared it could change unexpectedly. The copy gets its own block and is not frozen
    // itself.
    EXPECT_NE(of_frozen.c_str(), frozen.c_str());
    EXPECT_EQ(probe::state(of_frozen), State::sole);
    EXPECT_EQ(this->text(of_frozen), this->host("frozen"));
    EXPECT_EQ(this->count(frozen), 255u) << "the frozen block stays with its owner";

    // 255 owners: the count is 254, and the next copy gets a sole block.
    const S source = this->make("crowd");
    std::deque<S> owners;
    // The copies come alternately from the source and from the latest owner, to show that it makes
    // no difference which owner is copied. Index 0 takes the source, so back() is not called on an
    // empty deque.
    for (int i = 0; i < 254; ++i)
        owners.push_back(i % 2 == 0 ? source : owners.back());
    // 254 is the highest count that still means sharing. One more owner would make it 255, which
    // is the frozen mark, so the block would be taken for a frozen one.
    ASSERT_EQ(this->count(source), 254u);
    for (const S* from : {&source, static_cast<const S*>(&owners.back())}) {
        S late;
        late = *from;
        EXPECT_NE(late.c_str(), source.c_str());
        EXPECT_EQ(probe::state(late), State::sole);
        EXPECT_EQ(this->text(late), this->host("crowd"));
        EXPECT_EQ(this->count(source), 254u);
    }
    // Dropping one owner brings the count to 253, so the following copy may share again and takes
    // it back to 254. Reaching the limit leaves no lasting mark on the block.
    owners.pop_back();
    const S shares_again(source);
    EXPECT_EQ(shares_again.c_str(), source.c_str());
    EXPECT_EQ(this->count(source), 254u);
}

TYPED_TEST(StorageTest, SharingAssignmentOfAPart) {
    using S = TypeParam;
    struct Case {
        unsigned pos, n;
        const char* expected;
        State state;
    };
    // The count is clipped to size - pos before the choice is made: 0,99 becomes 6 units, which is
    // the whole text and is shared. A proper part such as 0,5 is copied to a sole block. Position
    // 6 equals the size and is allowed, but leaves nothing, so the target ends without storage.
    const Case cases[] = {
        {0, S::npos, "abcdef", State::shared},
        {0, 6, "abcdef", State::shared},
        {0, 99, "abcdef", State::shared},
        {0, 5, "abcde", State::sole},
        {2, 2, "cd", State::sole},
        {3, S::npos, "def", State::sole},
        {5, 1, "f", State::sole},
        {6, S::npos, "", State::none},
        {6, 0, "", State::none},
        {0, 0, "", State::none},
    };
    const S source = this->make("abcdef");
    for (const Case& c : cases) {
        // The target starts with no block, a small one and a large one. A copied part must end at
        // capacity 31 from all three, so the 127-unit block is traded for a smaller one.
        for (unsigned start_capacity : {0u, 31u, 127u}) {
            S s = start_capacity == 0 ? S() : this->in_block("old", start_capacity);
            s.assign(source, c.pos, c.n);
            EXPECT_EQ(this->text(s), this->host(c.expected)) << c.pos << "," << c.n;
            EXPECT_EQ(probe::state(s), c.state) << c.pos << "," << c.n;
            if (c.state == State::sole) {
                EXPECT_EQ(s.capacity(), 31u) << "trimmed from " << start_capacity;
            }
            this->expect_sound(s);
        }
    }
    EXPECT_EQ(this->count(source), 0u);
    EXPECT_EQ(this->text(source), this->host("abcdef"));
}

TYPED_TEST(StorageTest, PositionsBeyondTheSourceRaiseOutOfRangeAndChangeNothing) {
    using S = TypeParam;
    const S source = this->make("abcdef");
    S s = this->make("keep");
    const auto* before = s.c_str();
    // The string itself is also used as the source, because a self-assignment works on its own
    // block and must check the position before it moves anything.
    for (const S* from : {&source, static_cast<const S*>(&s)}) {
        // A position equal to the size is legal, so size() + 1 is the first to be refused: 7 for
        // the source and 5 for "keep".
        const unsigned beyond = from->size() + 1;
        for (unsigned pos : {beyond, beyond + 1, S::npos}) {
            try {
                s.assign(*from, pos, 1);
                ADD_FAILURE() << "no out_of_range at " << pos;
            } catch (const zub::out_of_range& e) {
                EXPECT_STREQ(e.what(), "invalid string position");
            }
            EXPECT_EQ(s.c_str(), before);
            EXPECT_EQ(this->text(s), this->host("keep"));
        }
    }
}

// The trim rule of the assignments of a whole new value, through both forms that
// apply it: the counted assignment and the sharing assignment of a part.
TYPED_TEST(StorageTest, AssignmentOfANewValueAppliesTheTrimRuleInEveryState) {
    using S = TypeParam;
    const std::string digits(200, '7');
    // The leading '-' makes the source 201 units long. Assigning from position 1 therefore takes a
    // proper part even at 200 units, and the sharing form has to copy, just as the counted form
    // does.
    const S source = this->make("-" + digits);
    const auto units = probe::units<S>(digits);
    const std::function<void(S&, unsigned)> forms[] = {
        [&](S& s, unsigned n) { s.assign(units.data(), n); },
        [&](S& s, unsigned n) { s.assign(source, 1, n); },
    };
    for (const auto& assign : forms) {
        for (const storage_rows::trim_row& c : storage_rows::trim_rows) {
            // The old text must fit the block that in_block pads: 40 units fit a block of 63 but
            // not one of 31. In the larger blocks it is also longer than a trimmed block can hold.
            const std::string old_text = c.capacity > 31 ? std::string(40, 'o') : "old";
            S s = c.capacity == 0 ? S() : this->in_block(old_text, c.capacity);
            std::deque<S> others;
            this->enter(c.start, s, others);
            const auto* before = s.c_str();
            assign(s, c.length);
            const std::string where = std::string(probe::name(c.start)) + " " +
                                      std::to_string(c.capacity) + " <- " +
                                      std::to_string(c.length);
            EXPECT_EQ(this->text(s), this->host(digits.substr(0, c.length))) << where;
            EXPECT_EQ(probe::state(s), c.new_state) << where;
            EXPECT_EQ(s.capacity(), c.new_capacity) << where;
            // A result without storage points at the static terminator, so there is no block to
            // compare with the old one.
            if (c.new_state != State::none) {
                EXPECT_EQ(s.c_str() == before, c.same_block) << where;
            }
            // The other owner must keep the old text and become sole: the assignment gives up one
            // share, so the count falls from 1 to 0, and writes to a different block.
            for (const S& other : others) {
                EXPECT_EQ(this->text(other), this->host(old_text)) << where;
                EXPECT_EQ(this->count(other), 0u) << where;
            }
            this->expect_sound(s);
        }
    }
}

TYPED_TEST(StorageTest, SelfAssignmentKeepsTheUnitsAndUnshares) {
    using S = TypeParam;
    const std::string ascii("a\0b\0\0c", 6); // the lengths carry the zeros
    for (State state : {State::sole, State::shared, State::frozen}) {
        S s = this->make(ascii);
        std::deque<S> others;
        this->enter(state, s, others);
        const auto* before = s.c_str();
        S& alias = s;
        s = alias;
        EXPECT_EQ(this->text(s), this->host(ascii)) << probe::name(state);
        // Even though the text stays the same, a shared string leaves with a block of its own. A
        // frozen one stays frozen, because self-assignment does not replace its block and so does
        // not clear the mark.
        EXPECT_EQ(probe::state(s), state == State::shared ? State::sole : state);
        EXPECT_EQ(s.c_str() == before, state != State::shared) << probe::name(state);
        EXPECT_EQ(s.capacity(), 31u);
        for (const S& other : others) {
            EXPECT_EQ(this->count(other), 0u);
            EXPECT_EQ(this->text(other), this->host(ascii));
        }
        this->expect_sound(s);
    }
}

TYPED_TEST(StorageTest, SharingAssignmentFromItselfKeepsThePartInItsOwnBlock) {
    using S = TypeParam;
    struct Case {
        unsigned pos, n;
        const char* expected;
    };
    // Counts are clipped here too: 5,9 leaves the one unit "f". The last three cases leave
    // nothing, yet the string keeps a block with length 0, whereas an empty part of another string
    // would leave it without storage.
    const Case cases[] = {
        {0, S::npos, "abcdef"}, {1, 3, "bcd"}, {0, 2, "ab"}, {4, S::npos, "ef"}, {5, 9, "f"},
        {6, S::npos, ""},       {0, 0, ""},    {3, 0, ""}};
    for (State state : {State::sole, State::shared, State::frozen}) {
        for (unsigned capacity : {31u, 127u}) { // no trim here: a large block stays
            for (const Case& c : cases) {
                S s = this->in_block("abcdef", capacity);
                std::deque<S> others;
                this->enter(state, s, others);
                const auto* before = s.c_str();
                s.assign(s, c.pos, c.n);
                const std::string where = std::string(probe::name(state)) + " " +
                                          std::to_string(c.pos) + "," + std::to_string(c.n);
                EXPECT_EQ(this->text(s), this->host(c.expected)) << where;
                ASSERT_TRUE(probe::has_storage(s)) << where << ": the block is never given back";
                if (state == State::shared) {
                    EXPECT_NE(s.c_str(), before) << where;
                    EXPECT_EQ(probe::state(s), State::sole) << where;
                    // The private copy is sized for the full 6 units before the part is cut out,
                    // and 6 | 31 is 31. A shared block of 127 is therefore left behind for the
                    // other owner.
                    EXPECT_EQ(s.capacity(), 31u) << where << ": a copy of its own of 6 units";
                    EXPECT_EQ(this->text(others.front()), this->host("abcdef")) << where;
                    EXPECT_EQ(this->count(others.front()), 0u) << where;
                } else {
                    // With no other owner the part is moved to the front of the same block. For
                    // 1,3 the units at 1 to 3 go to 0 to 2, so source and target overlap.
                    EXPECT_EQ(s.c_str(), before) << where;
                    EXPECT_EQ(probe::state(s), state) << where;
                    EXPECT_EQ(s.capacity(), capacity) << where;
                }
                this->expect_sound(s);
            }
        }
    }
}

// The counted assignment and the constructor from a text, given units of this
// string's own block: the result is the text pointed at, and the storage ends as
// it would for the same units from elsewhere.
TYPED_TEST(StorageTest, CountedAssignmentFromItsOwnText) {
    using S = TypeParam;
    struct Case {
        State state;
        unsigned capacity, pos, n;
        bool same_block;
        unsigned new_capacity;
    };
    // A sole 31-unit block with position 2 and count 4 is edited in place, "cdef" moving over
    // "abcd". A 127-unit block is trimmed to 31, so its units must be read before the old block is
    // released. A shared string takes a new block and leaves the old text to the other owner.
    const Case cases[] = {
        {State::sole, 31, 0, 8, true, 31},    {State::sole, 31, 0, 3, true, 31},
        {State::sole, 31, 2, 4, true, 31},    {State::sole, 31, 3, 5, true, 31},
        {State::sole, 127, 2, 4, false, 31},  {State::sole, 127, 0, 8, false, 31},
        {State::frozen, 31, 1, 3, true, 31},  {State::frozen, 63, 1, 3, false, 31},
        {State::shared, 31, 1, 3, false, 31}, {State::shared, 63, 2, 6, false, 31},
    };
    const std::string ascii = "abcdefgh";
    for (const Case& c : cases) {
        S s = this->in_block(ascii, c.capacity);
        std::deque<S> others;
        this->enter(c.state, s, others);
        const auto* before = s.c_str();
        // The pointer is taken after enter has run, so it points into the block the string holds
        // at the moment of the call.
        s.assign(s.c_str() + c.pos, c.n);
        const std::string where = std::string(probe::name(c.state)) + " " +
                                  std::to_string(c.capacity) + " [" + std::to_string(c.pos) + "," +
                                  std::to_string(c.n) + ")";
        EXPECT_EQ(this->text(s), this->host(ascii.substr(c.pos, c.n))) << where;
        EXPECT_EQ(s.c_str() == before, c.same_block) << where;
        EXPECT_EQ(s.capacity(), c.new_capacity) << where;
        // A block that is kept also keeps its sole or frozen state. A replaced block starts out
        // sole, which is how a frozen string loses its mark.
        EXPECT_EQ(probe::state(s), c.same_block ? c.state : State::sole) << where;
        for (const S& other : others)
            EXPECT_EQ(this->text(other), this->host(ascii)) << where;
        this->expect_sound(s);
    }
}

TYPED_TEST(StorageTest, GrowPreparesAnUnsharedBlockForTheCaller) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    // `result` is what grow returns: true when n is above 0 and the caller has units to write. The
    // new length is the number of old units still held, not n, because setting the final length is
    // left to the caller.
    struct Case {
        State state;
        unsigned capacity, length, n; // capacity 0: no storage
        bool trim, result, same_block;
        unsigned new_capacity, new_length;
        State new_state;
    };
    // Without trim, n = 0 empties a sole string but keeps its block, while a shared one just gives
    // up its share. With trim, a sole string gives its block back as well. A sole 127-unit block
    // asked for 10 is replaced by one of 31 with length 0, since the old units are about to be
    // overwritten. A shared text of 40 units moved to a 31-unit block is cut to 31.
    const Case cases[] = {
        // Keeping the units (every caller but the three assignments).
        {State::shared, 31, 3, 5, false, true, false, 31, 3, State::sole},
        {State::shared, 31, 3, 40, false, true, false, 63, 3, State::sole},
        {State::shared, 31, 3, 0, false, false, false, 0, 0, State::none},
        {State::sole, 31, 3, 20, false, true, true, 31, 3, State::sole},
        {State::sole, 31, 3, 40, false, true, false, 63, 3, State::sole},
        {State::sole, 31, 3, 0, false, false, true, 31, 0, State::sole},
        {State::frozen, 31, 3, 20, false, true, true, 31, 3, State::frozen},
        {State::frozen, 31, 3, 40, false, true, false, 63, 3, State::sole},
        {State::frozen, 31, 3, 0, false, false, true, 31, 0, State::frozen},
        {State::none, 0, 0, 0, false, false, false, 0, 0, State::none},
        {State::none, 0, 0, 7, false, true, false, 31, 0, State::sole},
        // For a whole new value, which the caller writes next.
        {State::sole, 31, 3, 10, true, true, true, 31, 3, State::sole},
        {State::sole, 127, 3, 10, true, true, false, 31, 0, State::sole},
        {State::sole, 31, 3, 40, true, true, false, 63, 0, State::sole},
        {State::sole, 31, 3, 0, true, false, false, 0, 0, State::none},
        {State::frozen, 63, 3, 10, true, true, false, 31, 0, State::sole},
        {State::none, 0, 0, 0, true, false, false, 0, 0, State::none},
        // A shared string takes along the units that fit its new block.
        {State::shared, 31, 3, 2, true, true, false, 31, 3, State::sole},
        {State::shared, 63, 40, 1, true, true, false, 31, 31, State::sole},
    };
    // All 52 letters differ, so a wrong start or a wrong cut shows in the comparison. Repeated
    // units would hide such a shift.
    const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (const Case& c : cases) {
        const std::string old_text = letters.substr(0, c.length);
        S s = c.capacity == 0 ? S() : this->in_block(old_text, c.capacity);
        std::deque<S> others;
        this->enter(c.state, s, others);
        const auto* before = s.c_str();
        const std::string where = std::string(probe::name(c.state)) + " " +
                                  std::to_string(c.capacity) + " grow " + std::to_string(c.n) +
                                  (c.trim ? " trim" : "");
        EXPECT_EQ(Private::grow(s, c.n, c.trim), c.result) << where;
        EXPECT_EQ(s.capacity(), c.new_capacity) << where;
        EXPECT_EQ(s.size(), c.new_length) << where;
        EXPECT_EQ(probe::state(s), c.new_state) << where;
        // Starting or ending without storage leaves no pair of blocks to compare, so the address
        // and the text are checked when both sides have one.
        if (c.new_state != State::none && c.state != State::none) {
            EXPECT_EQ(s.c_str() == before, c.same_block) << where;
            EXPECT_EQ(this->text(s), this->host(old_text.substr(0, c.new_length))) << where;
        }
        for (const S& other : others) {
            EXPECT_EQ(this->count(other), 0u) << where;
            EXPECT_EQ(this->text(other), this->host(old_text)) << where;
        }
        this->expect_sound(s);
    }
}

TYPED_TEST(StorageTest, SplitAndFreeze) {
    using S = TypeParam;
    using Private = typename TestFixture::Private;
    const std::string ascii("x\0y\0", 4);
    for (State state : {State::none, State::sole, State::shared, State::frozen}) {
        for (bool freeze : {false, true}) {
            S s = this->make(ascii);
            std::deque<S> others;
            this->enter(state, s, others);
            const auto* before = s.c_str();
            const auto length = s.size();
            // Both calls first give a shared string its own block. split stops there, and freeze
            // then sets the mark, so split on a frozen string changes nothing.
            freeze ? Private::freeze(s) : Private::split(s);
            const std::string where =
                std::string(freeze ? "freeze " : "split ") + probe::name(state);
            EXPECT_EQ(s.size(), length) << where;
            EXPECT_EQ(this->text(s), this->host(ascii.substr(0, length))) << where;
            EXPECT_EQ(s.c_str() == before, state != State::shared) << where;
            State expected = state == State::shared ? State::sole : state;
            // Freezing a string without storage has no effect, because there is no block whose
            // count could carry the mark.
            if (freeze && state != State::none)
                expected = State::frozen;
            EXPECT_EQ(probe::state(s), expected) << where;
            if (state == State::shared) {
                EXPECT_EQ(s.capacity(), 31u) << where;
                EXPECT_EQ(this->count(others.front()), 0u) << where;
            }
            this->expect_sound(s);
        }
    }
    // A frozen block never becomes shared again; a new block from _Copy is sole.
    S frozen = this->make("f");
    Private::freeze(frozen);
    // A second freeze must leave the count at 255. Treating the mark as an ordinary count and
    // adding one would wrap the byte to 0 and make the block look sole.
    Private::freeze(frozen);
    EXPECT_EQ(this->count(frozen), 255u);
    // 40 | 31 gives the new capacity of 63.
    Private::copy(frozen, 40);
    EXPECT_EQ(probe::state(frozen), State::sole);
    EXPECT_EQ(frozen.capacity(), 63u);
    EXPECT_EQ(this->text(frozen), this->host("f"));
}

TYPED_TEST(StorageTest, TheSmallPrivateMembers) {
    using S = TypeParam;
    using C = typename S::value_type;
    using Private = typename TestFixture::Private;
    C units[8] = {};
    const C* cunits = units;
    EXPECT_EQ(Private::pdif(nullptr, cunits), 0u) << "only the first is tested for null";
    // The result is counted in units, not bytes, so five wide units apart is 5 and not 10.
    EXPECT_EQ(Private::pdif(cunits + 5, cunits), 5u);
    EXPECT_EQ(Private::pdif(cunits, cunits), 0u);
    // A null pointer plus an offset stays null, so a string without storage does not produce an
    // address made from the offset alone. The writable and the read-only overload are both tried.
    EXPECT_EQ(Private::psum(static_cast<C*>(nullptr), 3), nullptr);
    EXPECT_EQ(Private::psum(static_cast<const C*>(nullptr), 3), nullptr);
    EXPECT_EQ(Private::psum(units, 3), units + 3);
    EXPECT_EQ(Private::psum(cunits, 7), cunits + 7);
    EXPECT_EQ(*Private::nullstr(), 0);

    S s = this->make("abcdef");
    // The count is the byte just before the text: the wide block's second byte.
    unsigned char& count = Private::refcnt(s, s.c_str());
    EXPECT_EQ(&count, reinterpret_cast<const unsigned char*>(s.c_str()) - 1);
    {
        const S copy(s);
        // `count` refers to the byte inside the block, so it follows each new or departing owner
        // without being fetched again.
        EXPECT_EQ(count, 1u);
    }
    EXPECT_EQ(count, 0u);

    // Cutting to 2 writes the length and the terminator and nothing else: the capacity stays 31
    // and the block is not replaced.
    Private::eos(s, 2);
    EXPECT_EQ(s.size(), 2u);
    EXPECT_EQ(s.capacity(), 31u);
    EXPECT_EQ(this->text(s), this->host("ab"));
    this->expect_sound(s);

    // _Tidy without release forgets the block and leaves its count alone.
    S copy(s);
    Private::tidy(copy, false);
    EXPECT_FALSE(probe::has_storage(copy));
    this->expect_sound(copy);
    EXPECT_EQ(count, 1u);
    // _Tidy without release left the count at 1. If it stayed there, releasing s would merely give
    // up one share and nobody would free the block. Setting it to 0 makes s the last owner.
    count = 0; // the forgotten owner is gone
    // This frees the block that `count` refers to, so `count` must not be read from here on.
    Private::tidy(s, true);
    EXPECT_FALSE(probe::has_storage(s));
    this->expect_sound(s);
}

} // namespace
// NOLINTEND(performance-unnecessary-copy-initialization,readability-redundant-string-cstr)
