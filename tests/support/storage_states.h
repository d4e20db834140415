// SPDX-License-Identifier: BSL-1.0
// Strings set up in each storage state, and what a table row expects of one after
// an operation: its state, whether it still holds the block it started with, and
// its capacity. For the table tests of the storage rules.
#ifndef ZUBCPRT_TESTS_SUPPORT_STORAGE_STATES_H
#define ZUBCPRT_TESTS_SUPPORT_STORAGE_STATES_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "probe.h"

namespace probe {

// A string in the given state, holding the ASCII text unless it has no storage,
// and beside it the string that shares its block when the state is shared.
template <class S>
struct Subject {
    S s;
    S keeper;
    const typename S::value_type* block; // s's text pointer before the operation

    Subject(State start, const char* ascii) {
        if (start != State::none)
            s = make<S>(ascii);
        if (start == State::shared)
            keeper = s;
        if (start == State::frozen)
            s.begin();
        block = text_field(s);
    }
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;
};

enum class Block { same, moved };

struct After {
    State state;
    Block block;
    unsigned capacity;
};

inline std::string describe(State start) { return std::string("from ") + name(start); }

// Both string types, for the typed suites.
using StringTypes = ::testing::Types<zub::string, zub::wstring>;

// The fixture of a typed table test: units, strings and host strings from ASCII text.
template <class S>
struct StringTable : ::testing::Test, Units<S> {};

// Checks s against the row, and that a string it shared with kept its text and
// lost one owner exactly when s left the block.
template <class S>
void expect_after(const Subject<S>& x, State start, const After& want, const char* ascii) {
    EXPECT_EQ(name(state(x.s)), name(want.state));
    EXPECT_EQ(text_field(x.s) == x.block, want.block == Block::same) << "same block";
    EXPECT_EQ(x.s.capacity(), want.capacity);
    if (start == State::shared) {
        EXPECT_EQ(to_host(x.keeper), host<S>(ascii));
        EXPECT_EQ(share_count(x.keeper), want.block == Block::same ? 1u : 0u);
    }
}

// Runs every row of a storage-state table from each starting state of ascii: a
// row has a name, an operation op on S&, and the After it expects from each state
// (none, sole, shared, frozen). extra(row, s, start) adds a row's own checks.
template <class S, class Row, class Extra>
void expect_state_rows(const std::vector<Row>& rows, const char* ascii, Extra extra) {
    for (const Row& row : rows) {
        const State starts[] = {State::none, State::sole, State::shared, State::frozen};
        const After* wants[] = {&row.none, &row.sole, &row.shared, &row.frozen};
        for (unsigned k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::string(row.name) + " " + describe(starts[k]));
            Subject<S> x(starts[k], ascii);
            row.op(x.s);
            expect_after(x, starts[k], *wants[k], ascii);
            extra(row, x.s, starts[k]);
        }
    }
}

template <class S, class Row>
void expect_state_rows(const std::vector<Row>& rows, const char* ascii) {
    expect_state_rows<S>(rows, ascii, [](const Row&, const S&, State) {});
}

} // namespace probe

// Opens a table test file, inside its unnamed namespace: the words its rows are
// written in, and the typed suite Suite over both string types on StringTable.
#define PROBE_STRING_TABLE_SUITE(Suite)                                                            \
    using probe::After;                                                                            \
    using probe::Block;                                                                            \
    using probe::npos;                                                                             \
    using probe::State;                                                                            \
    template <class S>                                                                             \
    struct Suite : probe::StringTable<S> {};                                                       \
    TYPED_TEST_SUITE(Suite, probe::StringTypes)

#endif
