// SPDX-License-Identifier: BSL-1.0
// Every way the library raises, caught here across the module boundary: the
// strings' _Xlen and _Xran, each class's _Doraise reached through its family's
// root, and the allocation operator's bad_alloc when storage runs out, which
// leaves the string as it was. Handlers of every class are asked in turn, so a
// raise that reaches the wrong one shows.
#include "tests.h"

namespace {

// _Doraise is protected; a pointer to it formed in a derived class calls it
// through the virtual slot the family's root introduced.
template <class Root>
struct raiser : Root {
    static void raise(const Root& e) { (e.*&raiser::_Doraise)(); }
};

struct record {
    const char* text; // what() of the object caught, copied out of the handler
    char copy[32];
};

// Whether a handler for H catches what raise raises, with what() copied out.
template <class H>
bool caught_by(void (*raise)(), record& seen) {
    try {
        raise();
    } catch (const H& e) {
        const char* what = e.what();
        unsigned int n = 0;
        for (; what[n] != 0 && n + 1 < sizeof seen.copy; ++n)
            seen.copy[n] = what[n];
        seen.copy[n] = 0;
        seen.text = seen.copy;
        return true;
    } catch (...) {
    }
    return false;
}

// One bit for each handler class, the root class exception last.
enum : unsigned int {
    logic = 1 << 0,
    domain = 1 << 1,
    length = 1 << 2,
    range = 1 << 3, // out_of_range
    runtime = 1 << 4,
    range_err = 1 << 5,
    overflow = 1 << 6,
    underflow = 1 << 7,
    alloc = 1 << 8,
    bad_exc = 1 << 9,
    base = 1 << 10,
};

unsigned int handlers_catching(void (*raise)(), const char* text, unsigned int row) {
    unsigned int mask = 0;
    record seen[11];
    mask |= caught_by<std::logic_error>(raise, seen[0]) ? logic : 0;
    mask |= caught_by<std::domain_error>(raise, seen[1]) ? domain : 0;
    mask |= caught_by<std::length_error>(raise, seen[2]) ? length : 0;
    mask |= caught_by<std::out_of_range>(raise, seen[3]) ? range : 0;
    mask |= caught_by<std::runtime_error>(raise, seen[4]) ? runtime : 0;
    mask |= caught_by<std::range_error>(raise, seen[5]) ? range_err : 0;
    mask |= caught_by<std::overflow_error>(raise, seen[6]) ? overflow : 0;
    mask |= caught_by<std::underflow_error>(raise, seen[7]) ? underflow : 0;
    mask |= caught_by<std::bad_alloc>(raise, seen[8]) ? alloc : 0;
    mask |= caught_by<std::bad_exception>(raise, seen[9]) ? bad_exc : 0;
    mask |= caught_by<std::exception>(raise, seen[10]) ? base : 0;
    for (unsigned int i = 0; i < 11; ++i)
        if ((mask & 1u << i) != 0)
            pel_check_text(seen[i].text, text, row_text(row, "what()"), __FILE__, __LINE__);
    return mask;
}

const char too_long[] = "string too long";
const char bad_position[] = "invalid string position";

void raise_xlen() { std::_Xlen(); }
void raise_xran() { std::_Xran(); }
void at_past_the_end() {
    const std::string s("abc");
    s.at(3);
}
void wide_at_without_storage() {
    std::wstring s;
    s.at(0);
}
void insert_past_the_end() {
    std::string s("abc");
    s.insert(4, "x");
}
void reserve_beyond_max_size() {
    std::string s;
    s.reserve(s.max_size() + 1);
}
void wide_append_beyond_max_size() {
    std::wstring s(make<std::wstring>("ab"));
    s.append(0x7FFFFFFC, 'x'); // one unit too many
}

template <class E, class Root>
void doraise_through_root() {
    const E e(std::string("raised"));
    raiser<Root>::raise(e);
}
template <class E>
void doraise_text_error() {
    const E e("raised");
    raiser<E>::raise(e);
}

// The frames between the raise and the handler, each with a guard and a string
// of its own.
int guards_unwound = 0;
struct frame_guard {
    ~frame_guard() { ++guards_unwound; }
};
void descend(unsigned int depth) {
    frame_guard g;
    std::string local("a string that each frame holds");
    if (depth == 0)
        local.at(local.size() + 1);
    else
        descend(depth - 1);
    local += 'x';
}

} // namespace

PEL_CASE(each_raise_reaches_exactly_the_handlers_of_its_class_and_bases) {
    struct row {
        void (*raise)();
        const char* text;
        unsigned int caught_by;
    };
    const unsigned int logic_family = logic | base;
    const unsigned int runtime_family = runtime | base;
    const row rows[] = {
        {raise_xlen, too_long, length | logic_family},
        {raise_xran, bad_position, range | logic_family},
        {at_past_the_end, bad_position, range | logic_family},
        {wide_at_without_storage, bad_position, range | logic_family},
        {insert_past_the_end, bad_position, range | logic_family},
        {reserve_beyond_max_size, too_long, length | logic_family},
        {wide_append_beyond_max_size, too_long, length | logic_family},
        {doraise_through_root<std::logic_error, std::logic_error>, "raised", logic_family},
        {doraise_through_root<std::domain_error, std::logic_error>, "raised",
         domain | logic_family},
        {doraise_through_root<std::length_error, std::logic_error>, "raised",
         length | logic_family},
        {doraise_through_root<std::out_of_range, std::logic_error>, "raised", range | logic_family},
        {doraise_through_root<std::runtime_error, std::runtime_error>, "raised", runtime_family},
        {doraise_through_root<std::range_error, std::runtime_error>, "raised",
         range_err | runtime_family},
        {doraise_through_root<std::overflow_error, std::runtime_error>, "raised",
         overflow | runtime_family},
        {doraise_through_root<std::underflow_error, std::runtime_error>, "raised",
         underflow | runtime_family},
        {doraise_text_error<std::bad_alloc>, "raised", alloc | base},
        {doraise_text_error<std::bad_exception>, "raised", bad_exc | base},
    };
    const unsigned int live = pel_live_blocks();
    for (unsigned int i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        ROW_EQUAL(i, handlers_catching(rows[i].raise, rows[i].text, i), rows[i].caught_by);
        ROW_EQUAL(i, pel_live_blocks(), live);
    }
}

PEL_CASE(unwinding_from_a_raise_runs_every_frames_destructors) {
    const unsigned int live = pel_live_blocks();
    guards_unwound = 0;
    bool caught = false;
    try {
        descend(3);
    } catch (const std::logic_error& e) {
        caught = true;
        PEL_CHECK_TEXT(e.what(), bad_position);
        PEL_CHECK_EQUAL(guards_unwound, 4);
        // Only the raised object's message is left.
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);
    }
    PEL_CHECK(caught);
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}
