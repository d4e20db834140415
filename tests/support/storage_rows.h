// SPDX-License-Identifier: BSL-1.0
// Rows of the storage tables that both test harnesses run: the unit tests on
// Linux and the module's cases under the loader on Windows. Plain arrays and no
// standard library, since the Windows cases are built without one.
#ifndef ZUBCPRT_TESTS_SUPPORT_STORAGE_ROWS_H
#define ZUBCPRT_TESTS_SUPPORT_STORAGE_ROWS_H

namespace storage_rows {

// The states a string's storage is in between operations: no block, or a block
// with share count 0, 1 to 254, or 255.
enum class state { none, sole, shared, frozen };

// An assignment of a whole new value of `length` units to a string in `start`
// of `capacity` units (0: no storage), and what the trim rule leaves.
struct trim_row {
    state start;
    unsigned int capacity, length;
    bool same_block;
    unsigned int new_capacity; // 0: no storage
    state new_state;
};

constexpr trim_row trim_rows[] = {
    {state::none, 0, 0, false, 0, state::none},
    {state::none, 0, 5, false, 31, state::sole},
    {state::sole, 31, 0, false, 0, state::none},
    {state::sole, 31, 20, true, 31, state::sole},
    {state::sole, 31, 31, true, 31, state::sole},
    {state::sole, 31, 32, false, 63, state::sole},
    {state::sole, 63, 10, false, 31, state::sole},
    {state::sole, 127, 3, false, 31, state::sole},
    {state::sole, 127, 100, false, 127, state::sole}, // fits, but is above 31
    {state::frozen, 31, 10, true, 31, state::frozen},
    {state::frozen, 31, 40, false, 63, state::sole},
    {state::frozen, 63, 10, false, 31, state::sole},
    {state::frozen, 31, 0, false, 0, state::none},
    {state::shared, 31, 3, false, 31, state::sole},
    {state::shared, 63, 1, false, 31, state::sole},
    {state::shared, 31, 0, false, 0, state::none},
};

} // namespace storage_rows

#endif
