// Strings set up in each storage state, and what a table row expects of one after
// an operation: its state, whether it still holds the block it started with, and
// its capacity. For the table tests of the storage rules.
#ifndef ZUBCPRT_TESTS_SUPPORT_STORAGE_STATES_H
#define ZUBCPRT_TESTS_SUPPORT_STORAGE_STATES_H

#include <gtest/gtest.h>

#include <string>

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

} // namespace probe

#endif
