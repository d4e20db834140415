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

// The members written in the headers alone, each applied to a string in each
// state, and what it leaves. A string with storage starts with `length` units
// in a block of capacity length | 31 (5 and 31 fill a block of 31, 40 one of 63);
// one without storage starts empty.
enum class member {
    push_back,
    pop_back, // raises out_of_range on an empty string
    clear,
    front,
    front_const,
    back,
    back_const,
    const_iterators, // cbegin, cend, crbegin and crend
    assign_list,     // two units, by assign and by operator=
    append_list,     // two units, by append and by operator+=
    insert_list,     // two units at begin()
};

struct outcome {
    state after;
    bool same_block; // false: a new block, or none left
    unsigned int capacity;
};

struct member_row {
    member op;
    unsigned int length;
    outcome from_none, from_sole, from_shared, from_frozen;
};

constexpr state none = state::none, sole = state::sole, shared = state::shared,
                frozen = state::frozen;
constexpr bool same = true, moved = false;

// One row a line, the outcomes in columns.
// clang-format off
constexpr member_row member_rows[] = {
    // Edits: a shared block is left for a sole one, a frozen one edited in place
    // while it has room; a grown block is sole.
    {member::push_back,       5,  {sole, moved, 31},   {sole, same, 31},    {sole, moved, 31},   {frozen, same, 31}},
    {member::push_back,       31, {sole, moved, 31},   {sole, moved, 63},   {sole, moved, 63},   {sole, moved, 63}},
    {member::pop_back,        5,  {none, same, 0},     {sole, same, 31},    {sole, moved, 31},   {frozen, same, 31}},
    {member::append_list,     5,  {sole, moved, 31},   {sole, same, 31},    {sole, moved, 31},   {frozen, same, 31}},
    {member::append_list,     31, {sole, moved, 31},   {sole, moved, 63},   {sole, moved, 63},   {sole, moved, 63}},
    // begin() freezes before the insertion, and the iterator returned after it.
    {member::insert_list,     5,  {frozen, moved, 31}, {frozen, same, 31},  {frozen, moved, 31}, {frozen, same, 31}},
    {member::insert_list,     31, {frozen, moved, 31}, {frozen, moved, 63}, {frozen, moved, 63}, {frozen, moved, 63}},
    // clear leaves a shared block without copying it, and keeps any other.
    {member::clear,           5,  {none, same, 0},     {sole, same, 31},    {none, moved, 0},    {frozen, same, 31}},
    {member::clear,           40, {none, same, 0},     {sole, same, 63},    {none, moved, 0},    {frozen, same, 63}},
    // A whole new value: the trim rule of the counted assignment.
    {member::assign_list,     5,  {sole, moved, 31},   {sole, same, 31},    {sole, moved, 31},   {frozen, same, 31}},
    {member::assign_list,     40, {sole, moved, 31},   {sole, moved, 31},   {sole, moved, 31},   {sole, moved, 31}},
    // Access: the writable forms freeze, the read-only ones change nothing.
    {member::front,           5,  {none, same, 0},     {frozen, same, 31},  {frozen, moved, 31}, {frozen, same, 31}},
    {member::back,            5,  {none, same, 0},     {frozen, same, 31},  {frozen, moved, 31}, {frozen, same, 31}},
    {member::front_const,     5,  {none, same, 0},     {sole, same, 31},    {shared, same, 31},  {frozen, same, 31}},
    {member::back_const,      5,  {none, same, 0},     {sole, same, 31},    {shared, same, 31},  {frozen, same, 31}},
    {member::const_iterators, 5,  {none, same, 0},     {sole, same, 31},    {shared, same, 31},  {frozen, same, 31}},
};
// clang-format on

} // namespace storage_rows

#endif
