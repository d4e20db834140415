// SPDX-License-Identifier: BSL-1.0
// The C runtime's allocation: counted blocks, the switch that makes them fail
// with the module's bad_alloc, and blocks given back the wrong way.
#include "tests.h"

// Storing here keeps the compiler from eliding an allocation with its delete.
static int* volatile kept;

PEL_CASE(allocations_are_counted) {
    unsigned int live = pel_live_blocks();
    unsigned int calls = pel_allocations();
    int* one = kept = new int(5);
    int* many = selftest_make_numbers(10); // new[] inside the DLL
    PEL_CHECK_EQUAL(pel_live_blocks(), live + 2);
    PEL_CHECK_EQUAL(pel_allocations(), calls + 2);
    delete one;
    selftest_free_numbers(many);
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
    PEL_CHECK_EQUAL(pel_allocations(), calls + 2);
}

PEL_CASE(failing_allocations_raise_the_modules_bad_alloc) {
    pel_set_bad_alloc_raiser(selftest_raise_bad_alloc);
    unsigned int live = pel_live_blocks();
    int* first = 0;
    int* second = 0;
    int raised = 0;
    pel_fail_allocations_from(2);
    try {
        first = kept = new int(1);
        second = kept = new int(2);
    } catch (const std::bad_alloc& e) {
        raised += 1;
        PEL_CHECK_TEXT(e.what(), "bad allocation");
    }
    try {
        second = kept = new int(3); // every later call fails as well
    } catch (const exception&) {
        raised += 1;
    }
    pel_fail_allocations_from(0);
    PEL_CHECK_EQUAL(raised, 2);
    PEL_CHECK(first != 0 && second == 0);
    delete first;
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
    pel_set_bad_alloc_raiser(0);
}

PEL_CASE_FAILS(failing_allocation_without_a_raiser_ends_the_case,
               "no bad_alloc raiser is registered") {
    pel_fail_allocations_from(1);
    kept = new int(1);
    PEL_CHECK(!"operator new returned");
}

PEL_CASE(failing_is_switched_off_after_each_case) {
    int* p = kept = new int(1);
    PEL_CHECK(p != 0);
    delete p;
}

PEL_CASE_FAILS(delete_of_an_array_block_is_reported, "which came from operator new[]") {
    int* numbers = selftest_make_numbers(2);
    delete numbers;
}
