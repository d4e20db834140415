// SPDX-License-Identifier: BSL-1.0
// Raising and catching across modules: matching by type name, the handlers'
// forms (reference, value, pointer, base at an offset, catch-all), unwinding
// of the frames in between, rethrowing, and what ends a case.
#include "tests.h"

namespace {

int local_unwound = 0;

struct local_guard {
    ~local_guard() { ++local_unwound; }
};

void raise_in_noexcept() noexcept {
    local_guard g;
    selftest_raise("past noexcept", 1);
}

// Which of two handlers, tried in turn, takes what is raised: 1 or 2, 0 neither.
// Nested, as the compiler refuses a handler that it takes the first to hide.
template <class First, class Second, class Raised>
int handler_taking(Raised raised) {
    try {
        try {
            throw raised;
        } catch (First) {
            return 1;
        }
    } catch (Second) {
        return 2;
    } catch (...) {
        return 0;
    }
}

} // namespace

PEL_CASE(derived_caught_by_reference_after_unwinding_every_frame) {
    int unwound = selftest_unwound;
    int locals = local_unwound;
    int live = selftest_live_errors;
    int caught = 0;
    try {
        local_guard g;
        selftest_raise("deep", 3);
        PEL_CHECK(!"selftest_raise returned");
    } catch (const derived_error& e) {
        caught = 1;
        PEL_CHECK_TEXT(e.what(), "deep");
        PEL_CHECK_EQUAL(e.code, 3);
        PEL_CHECK_EQUAL(selftest_unwound - unwound, 3);
        PEL_CHECK_EQUAL(local_unwound - locals, 1);
        PEL_CHECK_EQUAL(selftest_live_errors, live + 1);
    }
    PEL_CHECK(caught);
    PEL_CHECK_EQUAL(selftest_live_errors, live); // the thrown object is gone after its handler
}

PEL_CASE(base_exception_handler_reads_the_message) {
    int caught = 0;
    try {
        selftest_raise("through the base", 1);
    } catch (const exception& e) {
        caught = 1;
        PEL_CHECK_TEXT(e.what(), "through the base");
    }
    PEL_CHECK(caught);
}

PEL_CASE(handler_by_value_receives_a_copy) {
    int copies = selftest_error_copies;
    int live = selftest_live_errors;
    int caught = 0;
    try {
        selftest_raise("copied", 2);
    } catch (selftest_error e) {
        caught = 1;
        PEL_CHECK_EQUAL(selftest_error_copies, copies + 1);
        PEL_CHECK_EQUAL(selftest_live_errors, live + 2);
        PEL_CHECK_TEXT(e.what(), "copied");
        PEL_CHECK_EQUAL(e.code, 2);
    }
    PEL_CHECK(caught);
    PEL_CHECK_EQUAL(selftest_live_errors, live);
}

PEL_CASE(first_matching_handler_wins) {
    int taken = 0;
    try {
        selftest_raise("order", 1);
    } catch (int) {
        taken = 1;
    } catch (const offset_error&) {
        taken = 2;
    } catch (const selftest_error&) {
        taken = 3;
    } catch (...) {
        taken = 5;
    }
    PEL_CHECK_EQUAL(taken, 3);
}

PEL_CASE(bases_at_an_offset_are_adjusted) {
    int caught = 0;
    try {
        selftest_raise_offset("offset");
    } catch (const exception& e) {
        caught += 1;
        PEL_CHECK_TEXT(e.what(), "offset");
    }
    try {
        selftest_raise_offset("tag");
    } catch (const tagged& t) {
        caught += 1;
        PEL_CHECK_EQUAL(t.tag, 0x7A6);
    }
    offset_error local("pointer");
    try {
        throw &local;
    } catch (exception* p) {
        caught += 1;
        PEL_CHECK(p == static_cast<exception*>(&local));
        PEL_CHECK((void*)p != (void*)&local);
    }
    PEL_CHECK_EQUAL(caught, 3);
}

PEL_CASE(simple_types_by_value_and_by_reference) {
    int value = 0;
    try {
        selftest_raise_int(42);
    } catch (long) {
        value = -1;
    } catch (int v) {
        value = v;
    }
    PEL_CHECK_EQUAL(value, 42);
    try {
        selftest_raise_int(7);
    } catch (const int& r) {
        value = r;
    }
    PEL_CHECK_EQUAL(value, 7);
}

// A pointer's pointee keeps its const: the throw information carries it, and
// only a handler whose pointee is const takes it, by value or by reference.
// A class object thrown from a const one is a copy that is not const.
PEL_CASE(const_pointees_are_caught_only_as_const) {
    int value = 5;
    const int* constant = &value;
    int* writable = &value;
    PEL_CHECK_EQUAL((handler_taking<int*, const int*>(constant)), 2);
    PEL_CHECK_EQUAL((handler_taking<int* const&, const int* const&>(constant)), 2);
    PEL_CHECK_EQUAL((handler_taking<void*, const void*>(constant)), 2);
    PEL_CHECK_EQUAL((handler_taking<const int*, int*>(writable)), 1);

    const derived_error original("constant", 4);
    int taken = 0;
    try {
        throw original;
    } catch (derived_error& e) {
        taken = 1;
        e.code = 6;
    } catch (...) {
        taken = 2;
    }
    PEL_CHECK_EQUAL(taken, 1);
    PEL_CHECK_EQUAL(original.code, 4); // the handler changed the thrown copy
}

// A type marked as caught by reference only passes the handlers that would
// take a copy of it.
PEL_CASE(by_reference_only_types_skip_handlers_by_value) {
    reference_only_error error = {9};
    int taken = 0;
    try {
        try {
            selftest_raise_reference_only(&error);
        } catch (reference_only_error copy) {
            taken = 1;
            PEL_CHECK_EQUAL(copy.code, 9);
        }
    } catch (reference_only_error& caught) {
        taken = 2;
        PEL_CHECK(&caught == &error);
    }
    PEL_CHECK_EQUAL(taken, 2);
    try {
        selftest_raise_reference_only(&error);
    } catch (const reference_only_error& caught) {
        taken = 3;
        PEL_CHECK(&caught == &error);
    }
    PEL_CHECK_EQUAL(taken, 3);
}

PEL_CASE(rethrow_passes_the_same_object_on) {
    int live = selftest_live_errors;
    const void* inner = 0;
    const void* outer = 0;
    try {
        try {
            selftest_raise("again", 1);
        } catch (const derived_error& e) {
            inner = &e;
            throw;
        }
    } catch (const selftest_error& e) {
        outer = &e;
        PEL_CHECK_TEXT(e.what(), "again");
        PEL_CHECK_EQUAL(selftest_live_errors, live + 1);
    }
    PEL_CHECK(inner != 0 && inner == outer);
    PEL_CHECK_EQUAL(selftest_live_errors, live);
}

PEL_CASE(exception_from_a_handler_replaces_the_first) {
    int live = selftest_live_errors;
    int caught = 0;
    try {
        try {
            selftest_raise("first", 1);
        } catch (const derived_error&) {
            selftest_raise_offset("second");
        }
    } catch (const offset_error& e) {
        caught = 1;
        PEL_CHECK_TEXT(e.what(), "second");
        // Leaving the first handler destroyed its exception.
        PEL_CHECK_EQUAL(selftest_live_errors, live);
    }
    PEL_CHECK(caught);
}

PEL_CASE(handler_with_its_own_try_continues_inside) {
    int live = selftest_live_errors;
    int steps = 0;
    try {
        selftest_raise("outer", 1);
    } catch (const derived_error& outer) {
        try {
            selftest_raise_int(5);
        } catch (int v) {
            steps += v;
        }
        PEL_CHECK_TEXT(outer.what(), "outer");
        try {
            throw;
        } catch (const selftest_error& again) {
            PEL_CHECK(&again == &outer);
            steps += 10;
        }
        // Still being handled here: the rethrown object must not be gone.
        PEL_CHECK_TEXT(outer.what(), "outer");
        PEL_CHECK_EQUAL(selftest_live_errors, live + 1);
        steps += 1;
    }
    PEL_CHECK_EQUAL(steps, 16);
    PEL_CHECK_EQUAL(selftest_live_errors, live);
}

PEL_CASE_FAILS(uncaught_exception_names_its_class_and_message,
               "uncaught exception derived_error: left alone") {
    selftest_raise("left alone", 2);
}

PEL_CASE_FAILS(escaping_a_noexcept_function_terminates, "terminate called") { raise_in_noexcept(); }

PEL_CASE_FAILS(rethrow_without_an_exception_is_reported, "with no exception being handled") {
    throw;
}
