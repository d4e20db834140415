// SPDX-License-Identifier: BSL-1.0
// What editing asks of operator new: linear growth, nothing for an edit that fits
// or puts in no units, a copy of a source only when the source lies in the block
// the edit may disturb, and an unchanged string when a request fails.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/storage_states.h"

namespace {

// Counts what edits of a string request from operator new. Most tests are tables of named
// operations: for each row a probe::Subject puts a string into a given storage state, a scope
// opens after that, and the operation runs alone inside it. The subject is made anew for each run
// because the operation changes it. The last test refuses both requests and compares the text,
// block, capacity and share count with those before.
PROBE_STRING_TABLE_SUITE(EditAlloc);

TYPED_TEST(EditAlloc, AppendingOneUnitAtATimeReallocatesOnceEvery32Units) {
    using S = TypeParam;
    S s;
    std::vector<unsigned> grown_at, capacities;
    // Reserved before the scope opens, so that recording a growth step makes no request among
    // those of the string.
    grown_at.reserve(8);
    capacities.reserve(8);
    alloc_probe::Scope scope;
    // The 127 appends fill the fourth block exactly; one more would request a fifth.
    for (unsigned i = 0; i < 127; ++i) {
        const unsigned before = s.capacity();
        s += this->u('a');
        if (s.capacity() != before) {
            grown_at.push_back(s.size());
            capacities.push_back(s.capacity());
        }
    }
    // Read before the checks, which allocate themselves.
    const unsigned long requests = alloc_probe::requests(), releases = alloc_probe::releases();
    // Building this vector goes through operator new as well, so the range ends at the count read
    // above and takes in only the string's own requests.
    const std::vector<std::size_t> sizes(alloc_probe::sizes().begin(),
                                         alloc_probe::sizes().begin() +
                                             static_cast<std::ptrdiff_t>(requests));
    // The string grows when the new size no longer fits: the 32nd unit exceeds 31 and gives 32 |
    // 31 = 63, the 64th gives 95 and the 96th gives 127. The first append starts from no block at
    // all.
    EXPECT_EQ(grown_at, (std::vector<unsigned>{1, 32, 64, 96}));
    EXPECT_EQ(capacities, (std::vector<unsigned>{31, 63, 95, 127}));
    EXPECT_EQ(requests, 4u);
    const std::size_t unit = sizeof(typename S::value_type);
    EXPECT_EQ(sizes, (std::vector<std::size_t>{33 * unit, 65 * unit, 97 * unit, 129 * unit}));
    // The fourth block is still held by s, so only the three before it have been released.
    EXPECT_EQ(releases, 3u); // each old block, once its units have moved
}

TYPED_TEST(EditAlloc, AnEditThatFitsAnUnsharedBlockAllocatesNothing) {
    using S = TypeParam;
    const S other = this->text("xyz");
    // Not const, because the swap row exchanges its block with the subject's.
    S spare = this->text("tuv");
    // Each result fits in the 31 units of the starting block: the eight units of the text and 20
    // more make 28, while resize(31) and the assignment of 31 units fill it to the last one.
    const std::vector<std::pair<const char*, std::function<void(S&)>>> rows = {
        {"append(str)", [&](S& s) { s.append(other); }},
        {"append(str) of itself", [&](S& s) { s.append(s); }},
        {"append(s, n)", [&](S& s) { s.append(other.c_str(), 2); }},
        {"append(n, ch)", [&](S& s) { s.append(20, this->u('q')); }},
        {"operator+=(ch)", [&](S& s) { s += this->u('q'); }},
        {"append(first, last)", [&](S& s) { s.append(other.c_str(), other.c_str() + 3); }},
        {"insert(pos, str)", [&](S& s) { s.insert(3, other); }},
        {"insert(pos, n, ch)", [&](S& s) { s.insert(8, 5, this->u('q')); }},
        {"insert(it, ch)", [&](S& s) { s.insert(s.begin() + 1, this->u('q')); }},
        {"erase(pos, n)", [&](S& s) { s.erase(2, 3); }},
        {"erase(first, last)", [&](S& s) { s.erase(s.begin(), s.end()); }},
        {"replace, shrinking", [&](S& s) { s.replace(1, 5, other); }},
        {"replace, growing", [&](S& s) { s.replace(1, 1, other.c_str(), 3); }},
        {"replace(first, last, first2, last2)",
         [&](S& s) { s.replace(s.begin(), s.begin() + 2, other.c_str(), other.c_str() + 3); }},
        {"resize longer", [&](S& s) { s.resize(31); }},
        {"resize shorter", [&](S& s) { s.resize(1); }},
        {"reserve(31)", [&](S& s) { s.reserve(31); }},
        {"assign(first, last)", [&](S& s) { s.assign(other.c_str(), other.c_str() + 3); }},
        {"assign(n, ch)", [&](S& s) { s.assign(31, this->u('q')); }},
        {"swap", [&](S& s) { s.swap(spare); }},
    };
    for (const auto& row : rows)
        for (State start : {State::sole, State::frozen}) {
            probe::Subject<S> x(start, "abcdefgh");
            alloc_probe::Scope scope;
            row.second(x.s);
            EXPECT_EQ(alloc_probe::requests(), 0u) << row.first << " " << probe::describe(start);
            // Having made no request is not enough: the string must also still be on the block it
            // started with. Swap is the exception, since it takes over the block of spare.
            EXPECT_EQ(probe::text_field(x.s) == x.block, std::string(row.first) != "swap");
        }
}

TYPED_TEST(EditAlloc, PuttingInNoUnitsAllocatesNothing) {
    using S = TypeParam;
    // The text "xyz" has 3 units, so appending from position 3 is a valid start that leaves
    // nothing to add, even with npos as the count.
    const S empty, other = this->text("xyz");
    const std::vector<std::pair<const char*, std::function<void(S&)>>> rows = {
        {"append(str) of an empty string", [&](S& s) { s.append(empty); }},
        {"append(str, SL, n)", [&](S& s) { s.append(other, 3, npos); }},
        {"append(s, 0)", [&](S& s) { s.append(other.c_str(), 0u); }},
        {"append(0, ch)", [&](S& s) { s.append(0u, this->u('q')); }},
        {"insert(pos, str) of an empty string", [&](S& s) { s.insert(0u, empty); }},
        {"insert(pos, s, 0)", [&](S& s) { s.insert(0u, other.c_str(), 0u); }},
        {"insert(pos, 0, ch)", [&](S& s) { s.insert(0u, 0u, this->u('q')); }},
    };
    for (const auto& row : rows)
        for (State start : {State::none, State::shared}) {
            // The two states are those in which adding even one unit would need a block: one
            // string has none, the other would have to leave its shared one.
            probe::Subject<S> x(start, "abcdefgh");
            alloc_probe::Scope scope;
            row.second(x.s);
            EXPECT_EQ(alloc_probe::requests(), 0u) << row.first << " " << probe::describe(start);
        }
}

// A source in this string's sole or frozen block is copied aside (one
// request); in a shared block, or in another string, it is read where it lies.
TYPED_TEST(EditAlloc, ASourceInsideTheStringIsCopiedOnlyWhenTheEditMayDisturbIt) {
    using S = TypeParam;
    struct Row {
        const char* name;
        State start;
        const char* text;
        std::function<void(S&, const S&)> op; // the second string shares the first's block
        unsigned long requests;
    };
    // A count of 1 has different causes here. Appending 3 units to 8 fits, so that request is the
    // copy set aside, whereas 20 units appended to themselves make 40 and need a larger block. In
    // the shared rows the request is the string's new block, and the source is read from the old
    // one, which the sharer keeps alive.
    const std::vector<Row> rows = {
        {"append(str) of itself, fits", State::sole, "abcdefgh",
         [](S& s, const S&) { s.append(s); }, 0},
        {"append(str) of itself, grows", State::sole, "abcdefghijklmnopqrst",
         [](S& s, const S&) { s.append(s); }, 1},
        {"append(s, n) from its own block", State::sole, "abcdefgh",
         [](S& s, const S&) { s.append(s.c_str() + 1, 3); }, 1},
        {"insert(pos, str) of itself", State::frozen, "abcdefgh",
         [](S& s, const S&) { s.insert(2, s); }, 1},
        {"insert(pos, str) of itself, shared", State::shared, "abcdefgh",
         [](S& s, const S&) { s.insert(2, s); }, 1},
        {"insert(pos, str) of a sharer", State::shared, "abcdefgh",
         [](S& s, const S& sharer) { s.insert(2, sharer); }, 1},
        {"replace(pos, m, s, n) from its own block", State::sole, "abcdefgh",
         [](S& s, const S&) { s.replace(1, 2, s.c_str() + 3, 2); }, 1},
        {"replace(pos, m, s, n) from a sharer's block", State::shared, "abcdefgh",
         [](S& s, const S& sharer) { s.replace(1, 2, sharer.c_str() + 3, 2); }, 1},
        {"assign(first, last) from its own block", State::sole, "abcdefgh",
         [](S& s, const S&) { s.assign(s.c_str() + 1, s.c_str() + 4); }, 1},
    };
    for (const Row& row : rows) {
        probe::Subject<S> x(row.start, row.text);
        alloc_probe::Scope scope;
        // The keeper is passed as the sharer, so in the shared rows the source lies in the block
        // that the edited string is about to leave.
        row.op(x.s, x.keeper);
        EXPECT_EQ(alloc_probe::requests(), row.requests) << row.name;
    }
}

TYPED_TEST(EditAlloc, AFailedRequestLeavesTheTextAndTheBlockAsTheyWere) {
    using S = TypeParam;
    // Forty units exceed the capacity of 31 by themselves, so a row that puts them all in must
    // request a block.
    const S forty(40, this->u('w'));
    struct Row {
        const char* name;
        State start;
        std::function<void(S&)> op;
        bool freezes_first; // an iterator form has frozen the string before it fails
    };
    // Each row needs a block for one of three reasons: the result is too long, as with 8 + 30 = 38
    // units against 31; the string must leave a shared block, even to erase; or the source lies in
    // the block being edited and has to be copied first, as when a string is inserted into itself.
    const std::vector<Row> rows = {
        {"append past the capacity", State::sole, [&](S& s) { s.append(forty); }, false},
        {"insert past the capacity", State::frozen, [&](S& s) { s.insert(0, forty, 0, 30); },
         false},
        {"append to a shared string", State::shared, [&](S& s) { s += this->u('q'); }, false},
        {"replace, growing past the capacity", State::sole,
         [&](S& s) { s.replace(1, 1, forty.c_str(), 40); }, false},
        {"replace in a shared string", State::shared, [&](S& s) { s.replace(1, 1, forty, 0, 1); },
         false},
        {"erase in a shared string", State::shared, [&](S& s) { s.erase(1, 2); }, false},
        {"begin() of a shared string", State::shared, [&](S& s) { s.begin(); }, false},
        {"insert(pos, str) of itself", State::sole, [&](S& s) { s.insert(2, s); }, false},
        {"resize past the capacity", State::sole, [&](S& s) { s.resize(40); }, false},
        {"reserve", State::frozen, [&](S& s) { s.reserve(100); }, false},
        {"insert(it, n, ch) past the capacity", State::sole,
         [&](S& s) { s.insert(s.begin(), 40, this->u('q')); }, true},
        {"assign(first, last) past the capacity", State::sole,
         [&](S& s) { s.assign(forty.c_str(), forty.c_str() + 40); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        probe::Subject<S> x(row.start, "abcdefgh");
        const unsigned count = probe::share_count(x.s);
        {
            alloc_probe::Scope scope;
            alloc_probe::fail_next(2); // the rounded request and the exact one
            EXPECT_THROW(row.op(x.s), std::bad_alloc);
        }
        EXPECT_EQ(probe::to_host(x.s), probe::host<S>("abcdefgh"));
        // The string must still be on its first block, so neither a partial edit nor an early
        // release may come before the request that fails.
        EXPECT_EQ(probe::text_field(x.s), x.block);
        EXPECT_EQ(x.s.capacity(), 31u);
        // A count of 255 marks a frozen block. The two iterator rows start as sole owner with 0
        // and end with 255, because the freeze is not undone. The begin() row keeps its count,
        // since it fails while trying to leave the shared block, before anything is frozen.
        EXPECT_EQ(probe::share_count(x.s), row.freezes_first ? 255u : count);
    }
}

} // namespace
