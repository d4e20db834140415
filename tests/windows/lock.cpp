// SPDX-License-Identifier: BSL-1.0
// _Lockit across threads: the first guards set the lock up once, a thread's
// nested guards keep others out until the outer one ends, and a counter that
// only the lock protects loses no update. The lock's critical section must be
// gone when the library unloads, which the loader checks after the last case.
#include "tests.h"

namespace {

struct guarded_total {
    start_line start;
    long volatile total;
    long rounds;
};

unsigned long __stdcall add_under_the_lock(void* p) {
    auto* shared = static_cast<guarded_total*>(p);
    shared->start.arrive(2);
    for (long i = 0; i < shared->rounds; ++i) {
        std::_Lockit lock;
        const long seen = shared->total;
        if (i % 64 == 0)
            Sleep(1); // the other thread runs into the lock meanwhile
        shared->total = seen + 1;
    }
    return 0;
}

unsigned long __stdcall take_the_lock(void* p) {
    std::_Lockit lock;
    InterlockedIncrement(static_cast<long volatile*>(p));
    return 0;
}

// Waits until a thread has found the lock held; false after five seconds.
bool someone_waits(unsigned int contended_before) {
    for (int i = 0; i < 5000; ++i) {
        if (pel_contended_entries() != contended_before)
            return true;
        Sleep(1);
    }
    return false;
}

} // namespace

// The first guards of the process: this is the first case to take the lock.
// Their setup registers the teardown on the library's exit list, whose storage
// stays until the library unloads.
PEL_CASE(first_guards_from_two_threads_set_the_lock_up_once) {
    const unsigned int live = pel_live_blocks();
    guarded_total shared = {{0}, 0, 1};
    run_threads(add_under_the_lock, &shared, 2);
    PEL_CHECK_EQUAL(shared.total, 2);
    PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);
    { std::_Lockit later; }
    PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);
}

PEL_CASE(a_counter_only_the_lock_protects_loses_no_update) {
    const unsigned int contended = pel_contended_entries();
    guarded_total shared = {{0}, 0, 2000};
    run_threads(add_under_the_lock, &shared, 2);
    PEL_CHECK_EQUAL(shared.total, 4000);
    PEL_CHECK(pel_contended_entries() > contended);
}

PEL_CASE(nested_guards_hold_the_lock_until_the_outer_one_ends) {
    long volatile entered = 0;
    void* other;
    {
        std::_Lockit outer;
        {
            const unsigned int contended = pel_contended_entries();
            std::_Lockit inner; // the lock is recursive: no deadlock
            other =
                CreateThread(nullptr, 0, take_the_lock, const_cast<long*>(&entered), 0, nullptr);
            PEL_CHECK(someone_waits(contended));
        }
        PEL_CHECK_EQUAL(WaitForSingleObject(other, 50), WAIT_TIMEOUT);
        PEL_CHECK_EQUAL(entered, 0);
    }
    PEL_CHECK_EQUAL(WaitForSingleObject(other, INFINITE), 0);
    CloseHandle(other);
    PEL_CHECK_EQUAL(entered, 1);
}

// Assignment moves no hold: each guard gives back its own, and afterwards the
// lock is free (the loader reports a section left held at the end of a case).
PEL_CASE(assigning_a_guard_changes_nothing) {
    long volatile entered = 0;
    {
        std::_Lockit first;
        std::_Lockit second;
        second = first;
        first = second;
    }
    run_threads(take_the_lock, const_cast<long*>(&entered), 1);
    PEL_CHECK_EQUAL(entered, 1);
}
