// SPDX-License-Identifier: BSL-1.0
// The module exit list on the Windows module's own storage (blocks from the
// allocation operator, each with its size in front), built into this test
// module from the library's sources: the library's own list is not exported.
#include <pel.h>

#include "base/internal/exit_list.h"
#include "platform/internal/runtime.h"

namespace {

// Past blocks of four, eight, sixteen and thirty-two entries.
const unsigned int registered = 37;
unsigned int ran[registered];
unsigned int runs = 0;

template <unsigned int I>
void record() {
    if (runs < registered)
        ran[runs] = I;
    ++runs;
}

// A function of its own for each entry, so that an entry lost or copied shows.
template <class T, T... I>
struct recorders {
    static constexpr std::exit_list::function all[sizeof...(I)] = {record<I>...};
};
typedef __make_integer_seq<recorders, unsigned int, registered> entries;

} // namespace

PEL_CASE(exit_list_grown_many_times_runs_every_entry_once_newest_first) {
    const unsigned int blocks = pel_live_blocks();
    std::exit_list list;
    list.attach(std::platform::resize_block, std::platform::free_block);
    runs = 0;
    for (unsigned int i = 0; i < registered; ++i)
        PEL_CHECK_EQUAL(list.add(entries::all[i]), 0);
    PEL_CHECK_EQUAL(pel_live_blocks(), blocks + 1); // each grown block gave the last one back
    list.run_and_discard();
    PEL_CHECK_EQUAL(runs, registered);
    for (unsigned int k = 0; k < registered; ++k)
        PEL_CHECK_EQUAL(ran[k], registered - 1 - k);
    PEL_CHECK_EQUAL(pel_live_blocks(), blocks);
}

// The allocation operator raises bad_alloc; the storage turns that into a
// refusal, and the list keeps its block and entries.
PEL_CASE(exit_list_that_cannot_grow_refuses_and_keeps_its_entries) {
    std::exit_list list;
    list.attach(std::platform::resize_block, std::platform::free_block);
    runs = 0;
    for (unsigned int i = 0; i < 4; ++i) // the first block holds four
        PEL_CHECK_EQUAL(list.add(entries::all[i]), 0);
    pel_fail_allocations_from(1);
    PEL_CHECK_EQUAL(list.add(entries::all[4]), -1);
    pel_fail_allocations_from(0);
    PEL_CHECK_EQUAL(list.add(entries::all[5]), 0);
    list.run_and_discard();
    PEL_CHECK_EQUAL(runs, 5);
    const unsigned int expected[] = {5, 3, 2, 1, 0};
    for (unsigned int k = 0; k < 5; ++k)
        PEL_CHECK_EQUAL(ran[k], expected[k]);
}
