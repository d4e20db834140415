// SPDX-License-Identifier: BSL-1.0
// Storage that cannot be had: with the loader's allocations failing, the
// operation raises bad_alloc and leaves the string exactly as it was; with only
// the first request failing, the string settles for the exact size asked. The C
// runtime's operator new fails in one of two ways, by returning null (without a
// new handler, its default) or by raising (with one): every case runs under both.
#include "../support/storage_rows.h"
#include "tests.h"

// Copies are what the cases are about.
// NOLINTBEGIN(performance-unnecessary-copy-initialization)

namespace {

// Rows under the null-returning operator are numbered from 10000 on.
unsigned int failure_row = 0;

template <class Case>
void under_both_failures(Case run) {
    for (int with_null = 0; with_null < 2; ++with_null) {
        failure_row = with_null != 0 ? 10000 : 0;
        pel_fail_allocations_with_null(with_null);
        run();
    }
    pel_fail_allocations_with_null(0);
}

struct snapshot {
    const void* text;
    unsigned int length, reserved, count;
};

template <class S>
snapshot snapshot_of(const S& s) {
    const fields<S> f = fields_of(s);
    return {f.text, f.length, f.reserved, f.text != nullptr ? share_count(s) : 0};
}

template <class S>
void check_unchanged(unsigned int row, const S& s, const snapshot& before, const char* ascii) {
    const snapshot after = snapshot_of(s);
    ROW_CHECK(row, after.text == before.text);
    ROW_EQUAL(row, after.length, before.length);
    ROW_EQUAL(row, after.reserved, before.reserved);
    ROW_EQUAL(row, after.count, before.count);
    ROW_CHECK(row, holds(s, ascii));
}

const char full[] = "0123456789012345678901234567890"; // 31 units: the block is full

using storage_rows::state;

template <class S>
void failed_storage_leaves_the_string_unchanged() {
    struct row {
        state start;
        const char* ascii;
        void (*op)(S& s);
    };
    const row rows[] = {
        {state::sole, full, [](S& s) { s += 'x'; }},
        {state::sole, "abc", [](S& s) { s.reserve(100); }},
        {state::sole, "abc", [](S& s) { s.assign(make<S>(full).c_str(), 31); }},
        {state::shared, "abc", [](S& s) { s += 'x'; }},
        {state::shared, "abc", [](S& s) { s.insert(0u, 1u, 'x'); }},
        {state::shared, "abc", [](S& s) { s.erase(0, 1); }},
        {state::shared, "abc", [](S& s) { s.begin(); }},
        {state::shared, "abc", [](S& s) { s.replace(0, 1, 2, 'y'); }},
        {state::frozen, "abc", [](S& s) { S copy(s); }},
        {state::frozen, full, [](S& s) { s.append(s); }},
        {state::sole, "abc", [](S& s) { s + s; }},
    };
    for (unsigned int i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const row& r = rows[i];
        const unsigned int at = failure_row + first_row<S>() + i;
        const unsigned int live = pel_live_blocks();
        {
            S s = make<S>(r.ascii);
            S sharer;
            if (r.start == state::shared)
                sharer = s;
            if (r.start == state::frozen)
                s.begin();
            const snapshot before = snapshot_of(s);
            unsigned int raised = 0;
            pel_fail_allocations_from(1);
            try {
                r.op(s);
            } catch (const std::bad_alloc& e) {
                raised = 1;
                pel_check_text(e.what(), "bad allocation", row_text(at, "what()"), __FILE__,
                               __LINE__);
            }
            pel_fail_allocations_from(0);
            ROW_EQUAL(at, raised, 1);
            check_unchanged(at, s, before, r.ascii);
            if (r.start == state::shared)
                ROW_EQUAL(at, share_count(sharer), 1);
        }
        ROW_EQUAL(at, pel_live_blocks(), live);
    }
}

template <class S>
void a_failed_rounded_request_is_asked_again_exactly() {
    struct row {
        const char* ascii;
        void (*op)(S& s);
        const char* result;
        unsigned int capacity;
    };
    const row rows[] = {
        {"", [](S& s) { s = make<S>("abc"); }, "abc", 3},
        {full, [](S& s) { s += 'x'; }, "0123456789012345678901234567890x", 32},
        {"abc", [](S& s) { s.reserve(40); }, "abc", 40},
        {"abc", [](S& s) { s.append(37, '-'); }, "abc-------------------------------------", 40},
    };
    for (unsigned int i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        const unsigned int at = failure_row + first_row<S>() + i;
        S s = make<S>(rows[i].ascii);
        pel_fail_next_allocation();
        rows[i].op(s);
        ROW_CHECK(at, holds(s, rows[i].result));
        ROW_EQUAL(at, s.capacity(), rows[i].capacity);
        ROW_EQUAL(at, share_count(s), 0);
        s.reserve(s.capacity() + 1); // the next growth rounds again
        ROW_EQUAL(at, s.capacity(), (rows[i].capacity + 1) | 31);
        ROW_CHECK(at, holds(s, rows[i].result));
    }
}

// A string of max_size() - 1 units asks for its size and two units more: near
// 4 GiB, which cannot be had, and which the allocator must not wrap to a few
// bytes. The string stays as it was.
template <class S>
void the_largest_strings_cannot_be_had() {
    const unsigned int live = pel_live_blocks();
    {
        S s = make<S>("abc");
        const snapshot before = snapshot_of(s);
        unsigned int raised = 0;
        try {
            s.resize(s.max_size() - 1);
        } catch (const std::bad_alloc& e) {
            raised = 1;
            PEL_CHECK_TEXT(e.what(), "bad allocation");
        }
        PEL_CHECK_EQUAL(raised, 1);
        check_unchanged(failure_row + first_row<S>(), s, before, "abc");
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

} // namespace

PEL_CASE(failed_storage_leaves_the_string_unchanged) {
    under_both_failures([] {
        failed_storage_leaves_the_string_unchanged<std::string>();
        failed_storage_leaves_the_string_unchanged<std::wstring>();
    });
}

PEL_CASE(a_failed_rounded_request_is_asked_again_exactly) {
    under_both_failures([] {
        a_failed_rounded_request_is_asked_again_exactly<std::string>();
        a_failed_rounded_request_is_asked_again_exactly<std::wstring>();
    });
}

PEL_CASE(the_largest_strings_cannot_be_had) {
    under_both_failures([] {
        the_largest_strings_cannot_be_had<std::string>();
        the_largest_strings_cannot_be_had<std::wstring>();
    });
}

// The message of the exception being built needs storage too: bad_alloc takes
// the place of the exception, and nothing is left behind.
namespace {

void raising_without_storage_raises_bad_alloc_instead() {
    const unsigned int live = pel_live_blocks();
    const std::string frozen_source("message");
    const_cast<std::string&>(frozen_source).begin();
    void (*const raises[])() = {
        [] { std::_Xran(); },
        [] { std::_Xlen(); },
        [] {
            const std::wstring s;
            s.at(1);
        },
    };
    unsigned int caught = 0;
    pel_fail_allocations_from(1);
    for (void (*raise)() : raises) {
        try {
            raise();
        } catch (const std::logic_error&) {
            PEL_CHECK(!"the logic error was built without storage");
        } catch (const std::bad_alloc&) {
            ++caught;
        }
    }
    try {
        const std::logic_error e(frozen_source); // a frozen message is copied
    } catch (const std::bad_alloc&) {
        ++caught;
    }
    pel_fail_allocations_from(0);
    PEL_CHECK_EQUAL(caught, 4);
    PEL_CHECK_EQUAL(share_count(frozen_source), 255);
    PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);
}

} // namespace

PEL_CASE(raising_without_storage_raises_bad_alloc_instead) {
    under_both_failures(raising_without_storage_raises_bad_alloc_instead);
}

// Copies of a raised exception share its message: a handler by value, and a
// copy raised again, need no storage.
namespace {

void exceptions_are_copied_without_storage() {
    unsigned int caught = 0;
    try {
        std::_Xlen();
    } catch (std::length_error e) { // NOLINT(cert-err09-cpp,cert-err61-cpp): a copy, by value
        const unsigned int live = pel_live_blocks();
        pel_fail_allocations_from(1);
        PEL_CHECK_EQUAL(e.what()[-1], 1); // the raised object and this copy
        try {
            // NOLINTNEXTLINE(cert-err60-cpp): the library's classes copy by sharing
            throw std::length_error(e);
        } catch (const std::length_error& inner) {
            PEL_CHECK(inner.what() == e.what());
            caught = 1;
        }
        pel_fail_allocations_from(0);
        PEL_CHECK_EQUAL(pel_live_blocks(), live);
    }
    PEL_CHECK_EQUAL(caught, 1);
}

} // namespace

PEL_CASE(exceptions_are_copied_without_storage) {
    under_both_failures(exceptions_are_copied_without_storage);
}

// NOLINTEND(performance-unnecessary-copy-initialization)
