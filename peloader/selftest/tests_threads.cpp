// SPDX-License-Identifier: BSL-1.0
// Threads, each with its own information block: critical sections contended
// by two threads, their checks, the atomic exchanges, and exceptions on
// several threads at once.
#include "tests.h"

namespace {

// The threads of a run share one instance and only read it, so it needs no lock of its own.
struct adders {
    locked_total* total;
    int rounds;
};

unsigned long __stdcall add_many(void* p) {
    auto a = static_cast<adders*>(p);
    for (int i = 0; i < a->rounds; ++i)
        a->total->add(1);
    return 0;
}

unsigned long __stdcall enter_and_leave(void* p) {
    auto cs = static_cast<CRITICAL_SECTION*>(p);
    EnterCriticalSection(cs);
    LeaveCriticalSection(cs);
    return 7;
}

unsigned long __stdcall catch_many(void* p) {
    auto caught = static_cast<long volatile*>(p);
    for (int i = 0; i < 200; ++i) {
        try {
            selftest_raise("threaded", 2);
        } catch (const derived_error& e) {
            if (e.code == 2)
                InterlockedIncrement(caught);
        }
        Sleep(0);
    }
    return 0;
}

unsigned long __stdcall raise_uncaught(void*) {
    selftest_raise("in a thread", 1);
    return 0;
}

// Starts `count` threads on one shared parameter and waits for each, so the parameter may live on
// the caller's stack. `count` must not exceed 4, the size of the handle array.
void run_threads(thread_start start, void* parameter, unsigned int count) {
    void* threads[4];
    for (unsigned int i = 0; i < count; ++i)
        threads[i] = CreateThread(0, 0, start, parameter, 0, 0);
    for (unsigned int i = 0; i < count; ++i) {
        PEL_CHECK_EQUAL(WaitForSingleObject(threads[i], INFINITE), 0);
        CloseHandle(threads[i]);
    }
}

// Left for the loader to find at the end of a case; deleted at detach.
CRITICAL_SECTION left_held;
int left_held_initialised = 0;

} // namespace

PEL_CASE(a_held_section_makes_another_thread_wait) {
    locked_total total;
    unsigned int before = pel_contended_entries();
    EnterCriticalSection(total.section());
    void* t = CreateThread(0, 0, enter_and_leave, total.section(), 0, 0);
    // Waits until the other thread has run into the held section. The bound of 5000 turns lets a
    // missing entry fail the check below instead of looping forever.
    for (int i = 0; i < 5000 && pel_contended_entries() == before; ++i)
        Sleep(1);
    PEL_CHECK_EQUAL(pel_contended_entries(), before + 1);
    PEL_CHECK_EQUAL(WaitForSingleObject(t, 0), WAIT_TIMEOUT); // still waiting for us
    LeaveCriticalSection(total.section());
    PEL_CHECK_EQUAL(WaitForSingleObject(t, INFINITE), 0);
    CloseHandle(t);
}

PEL_CASE(two_threads_add_under_one_section) {
    locked_total total;
    // Two threads of 2000 rounds, each adding 1, give 4000; an update lost between them would make
    // the total smaller.
    adders a = {&total, 2000};
    run_threads(add_many, &a, 2);
    PEL_CHECK_EQUAL(total.value(), 4000);
}

PEL_CASE(sections_are_recursive) {
    locked_total total;
    EnterCriticalSection(total.section());
    total.add(2); // enters a second time
    // The inner enter made by add is already left again, so only the outer one still counts.
    PEL_CHECK_EQUAL(total.section()->RecursionCount, 1);
    LeaveCriticalSection(total.section());
    PEL_CHECK_EQUAL(total.section()->RecursionCount, 0);
    PEL_CHECK_EQUAL(total.value(), 2);
}

PEL_CASE_FAILS(leaving_a_section_not_held_is_reported, "which this thread does not hold") {
    locked_total total;
    LeaveCriticalSection(total.section());
}

PEL_CASE_FAILS(deleting_a_held_section_is_reported, "while it is held") {
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    EnterCriticalSection(&cs);
    DeleteCriticalSection(&cs);
}

PEL_CASE_FAILS(section_held_past_the_case_is_reported, "still held at the end of the case") {
    InitializeCriticalSection(&left_held);
    // Set only once the section is initialised: this case may not be selected, and the cleanup
    // must not delete a section that was never set up.
    left_held_initialised = 1;
    EnterCriticalSection(&left_held);
}

PEL_CASE(interlocked_exchanges) {
    long volatile v = 5;
    PEL_CHECK_EQUAL(InterlockedExchange(&v, 9), 5);
    PEL_CHECK_EQUAL(v, 9);
    // The comparand comes last: 2 does not match 9, so the 1 is not stored and the old value comes
    // back.
    PEL_CHECK_EQUAL(InterlockedCompareExchange(&v, 1, 2), 9);
    PEL_CHECK_EQUAL(v, 9);
    PEL_CHECK_EQUAL(InterlockedCompareExchange(&v, 1, 9), 9);
    PEL_CHECK_EQUAL(v, 1);
}

PEL_CASE(threads_raise_and_catch_independently) {
    long volatile caught = 0;
    run_threads(catch_many, const_cast<long*>(&caught), 3);
    // 3 threads with 200 catches each.
    PEL_CHECK_EQUAL(caught, 600);
}

PEL_CASE_FAILS(uncaught_exception_in_a_thread_is_reported,
               "uncaught exception derived_error: in a thread") {
    run_threads(raise_uncaught, 0, 1);
}

// The loader counts the sections still alive after the last detach as a failure, so this one has
// to be gone by then.
void delete_sections_left_held() {
    if (left_held_initialised != 0)
        DeleteCriticalSection(&left_held);
}
