// SPDX-License-Identifier: BSL-1.0
// What the models of the share count and of the lock have in common: the
// library's orderings in Relacy's terms, the one ordering that a seeded build
// weakens, and the driver that runs the suites and reports each in a line.
//
// A model mirrors the protocol's steps, and takes every ordering from the
// library's own named constants (or, for the lock state, from the platform
// operation the library calls, whose name is its ordering). A seeded build
// (MODEL_WEAKENED set to one of the weakening values below) replaces one of
// them by relaxed, and then passes only if some suite finds a data race: the
// ordering is shown to be needed, not argued.
#ifndef ZUBCPRT_TESTS_MODEL_MODEL_H
#define ZUBCPRT_TESTS_MODEL_MODEL_H

// Before Relacy, whose macros the standard headers must not meet.
#include <cstdio>
#include <fstream>
#include <iostream>

#include <relacy/relacy.hpp>

namespace model {

// The orderings that a seeded build may weaken, one at a time; and one step of
// the lock's protocol that a seeded build gets wrong.
enum weakening {
    none,
    count_drop,       // the drop of a share
    count_sole_check, // the reading that finds the block sole
    section_pass,     // the lock's word given back as its holder leaves
    state_ready,      // the store that makes the lock state ready
    woken_unmarked,   // a woken waiter taking the word as if nobody slept behind it
};

#if !defined(MODEL_WEAKENED)
#define MODEL_WEAKENED none
#endif
constexpr weakening weakened = MODEL_WEAKENED;

inline rl::memory_order relacy_order(int order) {
    switch (order) {
    case __ATOMIC_RELAXED:
        return rl::mo_relaxed;
    case __ATOMIC_CONSUME:
        return rl::mo_consume;
    case __ATOMIC_ACQUIRE:
        return rl::mo_acquire;
    case __ATOMIC_RELEASE:
        return rl::mo_release;
    case __ATOMIC_ACQ_REL:
        return rl::mo_acq_rel;
    default:
        return rl::mo_seq_cst;
    }
}

// The library's ordering, or relaxed where this build weakens it.
inline rl::memory_order order(int library_order, weakening which = none) {
    return which != none && which == weakened ? rl::mo_relaxed : relacy_order(library_order);
}

// What a waiter woken from its sleep marks the word with as it takes it.
inline unsigned woken_mark() { return weakened == woken_unmarked ? 1 : 2; }

// A wait that spins: it may return at once, and orders nothing.
inline void pause(rl::debug_info_param info) { rl::yield(1, info); }

struct outcome {
    int failed = 0;
    int raced = 0;
    int stuck = 0; // deadlocked, or spun without end
};

// Runs one suite, prints its name and result, and counts its failure. A seeded
// build keeps the history out of the log.
template <class Suite>
void run(outcome& so_far, const char* name, rl::scheduler_type_e scheduler,
         rl::iteration_t iterations) {
    // Relacy allocates with its own heap while it runs, so its output goes to
    // streams that never allocate: the standard output, or nowhere.
    static std::ofstream nowhere("/dev/null");
    rl::test_params params;
    params.output_stream = weakened == none ? &std::cout : &nowhere;
    params.progress_stream = &nowhere;
    params.search_type = scheduler;
    params.iteration_count = iterations;
    const bool ok = rl::simulate<Suite>(params);
    std::cout.flush();
    std::printf("%s: %s after %llu iterations\n", name, rl::test_result_str(params.test_result),
                static_cast<unsigned long long>(params.stop_iteration));
    if (!ok) {
        ++so_far.failed;
        if (params.test_result == rl::test_result_data_race)
            ++so_far.raced;
        if (params.test_result == rl::test_result_deadlock ||
            params.test_result == rl::test_result_livelock)
            ++so_far.stuck;
    }
}

// The exit status: every suite passed; or, in a seeded build, a suite failed
// as the seeded fault must make it: a weakened ordering with a data race, the
// unmarked take with a thread left asleep.
inline int verdict(const outcome& all) {
    if (weakened == none)
        return all.failed == 0 ? 0 : 1;
    static const char* const names[] = {"none",
                                        "the drop of a share weakened to relaxed",
                                        "the reading that finds a block sole weakened to relaxed",
                                        "the section's release on leave weakened to relaxed",
                                        "the store of the ready lock state weakened to relaxed",
                                        "a woken waiter taking the word unmarked"};
    const bool found = weakened == woken_unmarked ? all.stuck != 0 : all.raced != 0;
    std::printf("seeded, %s: %s\n", names[weakened],
                found ? "the fault was found, as it must be" : "NOT FOUND");
    return found ? 0 : 1;
}

} // namespace model

#endif
