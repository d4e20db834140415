// SPDX-License-Identifier: BSL-1.0
// The storage rules on both unit types: capacities as a string grows, sharing
// and its limit, the frozen mark, the trim rule of assignment, and what the
// members written in the headers alone do to each state. One body serves
// std::string and std::wstring; the trim rule's and the members' rows are shared
// with the unit tests (storage_rows.h).
#include "../support/storage_rows.h"
#include "tests.h"

namespace {

using storage_rows::state;

// Turns the count byte into a state: 0 is no other owner, 1 to 254 is that many others, 255 is the
// frozen mark. The null test comes first because a string without storage has no block to hold a
// count.
template <class S>
state state_of(const S& s) {
    if (fields_of(s).text == nullptr)
        return state::none;
    const unsigned int count = share_count(s);
    return count == 0 ? state::sole : count == 255 ? state::frozen : state::shared;
}

template <class S>
void appends_grow_capacity_by_32() {
    struct step {
        unsigned int length, capacity;
        bool moved; // a new block for this unit
    };
    // Rows sit on both sides of each step: 31 units fit a capacity of 31, the 32nd needs a new
    // block of 63, the 64th one of 95. They must ascend, since the loop looks at one row at a
    // time.
    const step steps[] = {{1, 31, true},  {31, 31, false}, {32, 63, true},  {63, 63, false},
                          {64, 95, true}, {95, 95, false}, {96, 127, true}, {127, 127, false}};
    S s;
    // Null differs from whatever c_str() returns, so the first append counts as a move.
    const typename S::value_type* block = nullptr;
    unsigned int row = 0;
    for (unsigned int length = 1; length <= 127; ++length) {
        s += static_cast<typename S::value_type>('a' + length % 26);
        const bool moved = s.c_str() != block;
        block = s.c_str();
        PEL_CHECK_EQUAL(s.size(), length);
        if (length == steps[row].length) {
            ROW_EQUAL(first_row<S>() + length, s.capacity(), steps[row].capacity);
            ROW_EQUAL(first_row<S>() + length, moved, steps[row].moved);
            ++row;
        } else {
            // Between the listed lengths the block has to stay where it is.
            ROW_CHECK(first_row<S>() + length, !moved);
        }
    }
    // Shows that the loop met every row; one out of order would leave row short.
    PEL_CHECK_EQUAL(row, sizeof steps / sizeof steps[0]);
    PEL_CHECK_EQUAL(state_of(s), state::sole);
}

template <class S>
void the_255th_owner_gets_a_sole_copy() {
    const unsigned int live = pel_live_blocks();
    {
        const S source = make<S>("crowd");
        S owners[254];
        // Each assignment adds one owner to the source's block. The count leaves out one owner, so
        // 255 strings on one block read as 254.
        for (S& owner : owners)
            owner = source;
        PEL_CHECK_EQUAL(share_count(source), 254);
        PEL_CHECK(owners[253].c_str() == source.c_str());

        // One more share would make the count 255, which means frozen, so this copy gets a block
        // of its own and the full block's count stays at 254.
        const S late(owners[100]);
        PEL_CHECK(late.c_str() != source.c_str());
        PEL_CHECK(holds(late, "crowd"));
        PEL_CHECK_EQUAL(state_of(late), state::sole);
        PEL_CHECK_EQUAL(share_count(source), 254);
        // One block for the 255 sharing strings, one for late.
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 2);

        // Dropping one owner takes the count to 253, so the limit is not lasting: the next copy
        // shares again and brings it back to 254.
        owners[0] = S();
        PEL_CHECK_EQUAL(share_count(source), 253);
        const S shares_again(source); // NOLINT(performance-unnecessary-copy-initialization)
        PEL_CHECK(shares_again.c_str() == source.c_str());
        PEL_CHECK_EQUAL(share_count(source), 254);
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

template <class S>
void begin_freezes_and_copies_of_frozen_are_sole() {
    S s = make<S>("frozen");
    S sharer(s);
    PEL_CHECK_EQUAL(share_count(s), 1);
    // The iterator can write to the units, so s must first leave the block it shares with sharer;
    // that block's count falls from 1 to 0.
    typename S::iterator it = s.begin(); // unshares first, then freezes
    PEL_CHECK(it == fields_of(s).text);
    PEL_CHECK(s.c_str() != sharer.c_str());
    PEL_CHECK_EQUAL(share_count(s), 255);
    PEL_CHECK_EQUAL(share_count(sharer), 0);

    // A frozen block takes no further owners. If copy shared it, the write through it below would
    // change copy as well.
    const S copy(s);
    PEL_CHECK(copy.c_str() != s.c_str());
    PEL_CHECK(holds(copy, "frozen"));
    PEL_CHECK_EQUAL(state_of(copy), state::sole);
    PEL_CHECK_EQUAL(share_count(s), 255);
    *it = 'F'; // reaches the one string that handed it out
    PEL_CHECK(holds(s, "Frozen"));
    PEL_CHECK(holds(copy, "frozen"));
}

// A string in the given state and capacity, holding old units; beside it the
// string it shares with.
template <class S>
struct subject {
    S s;
    S sharer;
    subject(state start, unsigned int capacity) {
        if (start == state::none)
            return;
        s = capacity > 31 ? make<S>("oooooooooooooooooooooooooooooooooooooooo") : make<S>("old");
        // The capacity is settled before the state, so the block that is then shared or frozen is
        // the one of the wanted size. For state::none both strings stay without storage.
        s.reserve(capacity);
        if (start == state::shared)
            sharer = s;
        if (start == state::frozen)
            s.begin();
    }
};

template <class S>
void assignment_of_a_new_value_trims() {
    // Row lengths may not exceed these 200 units, since the counted form reads r.length of them
    // from the pointer.
    char digits[201];
    for (unsigned int i = 0; i < 200; ++i)
        digits[i] = static_cast<char>('0' + i % 10);
    digits[200] = 0;
    const S digit_units = make<S>(digits);
    // Taken after digit_units is built, so its block belongs to the baseline.
    const unsigned int live = pel_live_blocks();
    for (unsigned int form = 0; form < 2; ++form) {
        for (unsigned int i = 0;
             i < sizeof storage_rows::trim_rows / sizeof storage_rows::trim_rows[0]; ++i) {
            const storage_rows::trim_row& r = storage_rows::trim_rows[i];
            // the sharing assignment's rows from 100
            const unsigned int at = first_row<S>() + form * 100 + i;
            {
                subject<S> x(r.start, r.capacity);
                // Confirms the starting capacity, without which the trim results below would mean
                // nothing.
                ROW_EQUAL(at, x.s.capacity(), r.capacity);
                // Kept only to compare addresses: the assignment may give this block back, so it
                // must not be read through afterwards.
                const typename S::value_type* before = fields_of(x.s).text;
                if (form == 0)
                    x.s.assign(digit_units.c_str(), r.length); // the counted assignment
                else
                    x.s.assign(digit_units, 0, r.length); // a part: never a share
                ROW_EQUAL(at, x.s.size(), r.length);
                ROW_CHECK(at, x.s.compare(0, r.length, digit_units, 0, r.length) == 0);
                ROW_EQUAL(at, state_of(x.s), r.new_state);
                ROW_EQUAL(at, x.s.capacity(), r.new_capacity);
                // Without storage there is no block to compare.
                if (r.new_state != state::none)
                    ROW_EQUAL(at, fields_of(x.s).text == before, r.same_block);
                // The assignment must give up its share and leave the other owner's block alone:
                // the count goes from 1 to 0 and the capacity is unchanged.
                if (r.start == state::shared) {
                    ROW_EQUAL(at, share_count(x.sharer), 0);
                    ROW_EQUAL(at, x.sharer.capacity(), r.capacity);
                }
            }
            // Checked after the inner scope, when both strings of the subject are gone.
            ROW_EQUAL(at, pel_live_blocks(), live);
        }
    }
}

// Applies a row's member to s, the lists by the named member or its operator.
template <class S>
void apply(storage_rows::member m, S& s, bool by_operator) {
    typedef typename S::value_type U;
    const U x = static_cast<U>('x');
    const U y = static_cast<U>('y');
    switch (m) {
    case storage_rows::member::push_back:
        s.push_back(x);
        break;
    case storage_rows::member::pop_back:
        s.pop_back();
        break;
    case storage_rows::member::clear:
        s.clear();
        break;
    case storage_rows::member::front:
        (void)s.front();
        break;
    case storage_rows::member::front_const:
        (void)static_cast<const S&>(s).front();
        break;
    case storage_rows::member::back:
        (void)s.back();
        break;
    case storage_rows::member::back_const:
        (void)static_cast<const S&>(s).back();
        break;
    case storage_rows::member::const_iterators:
        (void)s.cbegin();
        (void)s.cend();
        (void)s.crbegin();
        (void)s.crend();
        break;
    case storage_rows::member::assign_list:
        if (by_operator)
            s = {x, y};
        else
            s.assign({x, y});
        break;
    case storage_rows::member::append_list:
        if (by_operator)
            s += {x, y};
        else
            s.append({x, y});
        break;
    case storage_rows::member::insert_list:
        s.insert(s.begin(), {x, y});
        break;
    }
}

unsigned int length_after(storage_rows::member m, unsigned int length) {
    switch (m) {
    case storage_rows::member::push_back:
        return length + 1;
    case storage_rows::member::pop_back:
        return length - 1;
    case storage_rows::member::clear:
        return 0;
    case storage_rows::member::assign_list:
        return 2;
    case storage_rows::member::append_list:
    case storage_rows::member::insert_list:
        return length + 2;
    default:
        return length;
    }
}

// The members inlined into this module (the module exports none of them), from
// each state; a string without storage starts empty, and pop_back is not
// applied to it.
template <class S>
void header_only_members_leave_each_state_as_their_rows_say() {
    const unsigned int live = pel_live_blocks();
    const unsigned int rows =
        sizeof storage_rows::member_rows / sizeof storage_rows::member_rows[0];
    char ascii[64];
    for (unsigned int i = 0; i < rows; ++i) {
        const storage_rows::member_row& r = storage_rows::member_rows[i];
        for (unsigned int k = 0; k < r.length; ++k)
            ascii[k] = static_cast<char>('a' + k % 26);
        const state starts[] = {state::none, state::sole, state::shared, state::frozen};
        const storage_rows::outcome* wants[] = {&r.from_none, &r.from_sole, &r.from_shared,
                                                &r.from_frozen};
        for (unsigned int form = 0; form < 2; ++form) {
            for (unsigned int k = 0; k < 4; ++k) {
                // the operator forms' rows from 500, each state's from 100 more
                const unsigned int at = first_row<S>() + form * 500 + k * 100 + i;
                if (starts[k] == state::none && r.op == storage_rows::member::pop_back)
                    continue;
                if (form == 1 && r.op != storage_rows::member::assign_list &&
                    r.op != storage_rows::member::append_list)
                    continue;
                {
                    S s;
                    S sharer;
                    if (starts[k] != state::none)
                        s = make<S>(ascii, r.length);
                    if (starts[k] == state::shared)
                        sharer = s;
                    if (starts[k] == state::frozen)
                        s.begin();
                    const typename S::value_type* before = fields_of(s).text;
                    const unsigned int length = s.size();
                    apply(r.op, s, form == 1);
                    ROW_EQUAL(at, state_of(s), wants[k]->after);
                    ROW_EQUAL(at, fields_of(s).text == before, wants[k]->same_block);
                    ROW_EQUAL(at, s.capacity(), wants[k]->capacity);
                    ROW_EQUAL(at, s.size(), length_after(r.op, length));
                    if (starts[k] == state::shared) {
                        ROW_EQUAL(at, share_count(sharer), wants[k]->same_block ? 1 : 0);
                        ROW_EQUAL(at, sharer.size(), r.length);
                    }
                }
                ROW_EQUAL(at, pel_live_blocks(), live);
            }
        }
    }
}

template <class S>
void a_braced_list_is_its_units() {
    typedef typename S::value_type U;
    const S two{static_cast<U>('a'), static_cast<U>('b')};
    PEL_CHECK(holds(two, "ab"));
    PEL_CHECK_EQUAL(state_of(two), state::sole);
    const S count_and_unit{static_cast<U>(3), static_cast<U>('x')};
    PEL_CHECK(holds(count_and_unit, "\3x"));
    S s = two;
    s.pop_back();
    s.push_back(static_cast<U>('c'));
    s += {static_cast<U>('d')};
    PEL_CHECK(holds(s, "acd"));
    PEL_CHECK(s.front() == static_cast<U>('a') && s.back() == static_cast<U>('d'));
    S empty;
    PEL_CHECK(&empty.back() == empty.c_str());
}

// What the threads share. They only read source, and change wrong through interlocked increments
// alone.
struct copiers {
    start_line start;
    const std::wstring* source;
    long volatile wrong;
};

unsigned long __stdcall copy_and_drop(void* p) {
    auto* shared = static_cast<copiers*>(p);
    // The 4 matches the number of threads the case starts; change both together.
    shared->start.arrive(4);
    // Each round adds two owners and drops both. Four threads thus add at most 8 at once, far
    // below the limit of 254, so a copy with another address is an error and not the overflow rule
    // at work.
    for (int i = 0; i < 20000; ++i) {
        const std::wstring copy(*shared->source);
        std::wstring assigned;
        assigned = copy;
        if (copy.c_str() != shared->source->c_str() || assigned.c_str() != copy.c_str())
            InterlockedIncrement(&shared->wrong);
    }
    return 0;
}

} // namespace

PEL_CASE(appends_grow_capacity_by_32) {
    appends_grow_capacity_by_32<std::string>();
    appends_grow_capacity_by_32<std::wstring>();
}

PEL_CASE(the_255th_owner_gets_a_sole_copy) {
    the_255th_owner_gets_a_sole_copy<std::string>();
    the_255th_owner_gets_a_sole_copy<std::wstring>();
}

PEL_CASE(begin_freezes_and_copies_of_frozen_are_sole) {
    begin_freezes_and_copies_of_frozen_are_sole<std::string>();
    begin_freezes_and_copies_of_frozen_are_sole<std::wstring>();
}

PEL_CASE(assignment_of_a_new_value_trims) {
    assignment_of_a_new_value_trims<std::string>();
    assignment_of_a_new_value_trims<std::wstring>();
}

PEL_CASE(header_only_members_leave_each_state_as_their_rows_say) {
    header_only_members_leave_each_state_as_their_rows_say<std::string>();
    header_only_members_leave_each_state_as_their_rows_say<std::wstring>();
}

PEL_CASE(a_braced_list_is_its_units) {
    a_braced_list_is_its_units<std::string>();
    a_braced_list_is_its_units<std::wstring>();
}

// The share count is one byte that every copy on every thread changes: no
// change may be lost, or the block goes back too early or never.
PEL_CASE(threads_copying_one_string_leave_its_count_as_it_was) {
    const unsigned int live = pel_live_blocks();
    {
        const std::wstring source = make<std::wstring>("shared between threads");
        // It can live in this frame because run_threads waits for every thread before returning.
        copiers shared = {{0}, &source, 0};
        run_threads(copy_and_drop, &shared, 4);
        PEL_CHECK_EQUAL(shared.wrong, 0);
        // A lost increment or decrement would leave the count off zero or free the block early;
        // the text and block checks below look for the latter.
        PEL_CHECK_EQUAL(share_count(source), 0);
        PEL_CHECK(holds(source, "shared between threads"));
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}
