// SPDX-License-Identifier: BSL-1.0
// The exception classes' messages: built from a string they share with it,
// copied and assigned by sharing, released by their destructors; and the texts
// of the classes that keep theirs in the C runtime's base.
#include "tests.h"

// Copies are what the cases are about.
// NOLINTBEGIN(performance-unnecessary-copy-initialization)

namespace {

unsigned int count_of(const char* message) {
    return reinterpret_cast<const unsigned char*>(message)[-1];
}

// The same life in both families, through the class that inherits what().
template <class E>
void message_is_shared_by_copies_and_assignment() {
    const unsigned int live = pel_live_blocks();
    {
        const std::string text("the message");
        E first(text);
        PEL_CHECK(first.what() == text.c_str());
        PEL_CHECK_EQUAL(count_of(text.c_str()), 1);
        {
            const E copy(first);
            PEL_CHECK(copy.what() == text.c_str());
            PEL_CHECK_EQUAL(count_of(text.c_str()), 2);
        }
        PEL_CHECK_EQUAL(count_of(text.c_str()), 1);

        const std::string other_text("another message");
        E other(other_text);
        other = first; // drops its share of the other text
        PEL_CHECK(other.what() == text.c_str());
        PEL_CHECK_EQUAL(count_of(text.c_str()), 2);
        PEL_CHECK_EQUAL(count_of(other_text.c_str()), 0);
        // Assigned to itself, a string that shares unshares: the text stays.
        E& same = other;
        other = same;
        PEL_CHECK_TEXT(other.what(), "the message");
        PEL_CHECK(other.what() != text.c_str());
        PEL_CHECK_EQUAL(count_of(text.c_str()), 1);
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 3);
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

} // namespace

PEL_CASE(messages_are_shared_by_copies_and_assignment) {
    message_is_shared_by_copies_and_assignment<std::logic_error>();
    message_is_shared_by_copies_and_assignment<std::out_of_range>();
    message_is_shared_by_copies_and_assignment<std::runtime_error>();
    message_is_shared_by_copies_and_assignment<std::underflow_error>();
}

PEL_CASE(the_last_holder_of_a_message_gives_it_back) {
    const unsigned int live = pel_live_blocks();
    std::runtime_error* kept;
    {
        const std::runtime_error first(std::string("outlives its string"));
        PEL_CHECK_EQUAL(count_of(first.what()), 0);
        // NOLINTNEXTLINE(bugprone-throw-keyword-missing): to be deleted through its base
        kept = new std::range_error(std::string("from the heap"));
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live + 2); // the object and its message
    PEL_CHECK_TEXT(kept->what(), "from the heap");
    delete kept; // the most derived destructor, through the base's slot
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

PEL_CASE(a_frozen_string_gives_a_message_of_its_own) {
    std::string text("frozen text");
    text.begin();
    const std::domain_error e(text);
    PEL_CHECK(e.what() != text.c_str());
    PEL_CHECK_EQUAL(count_of(e.what()), 0);
    text[0] = 'F';
    PEL_CHECK_TEXT(e.what(), "frozen text");
}

PEL_CASE(texts_of_the_messages) {
    const std::string empty;
    const std::logic_error from_empty(empty);
    PEL_CHECK(from_empty.what() != nullptr);
    PEL_CHECK_TEXT(from_empty.what(), "");
    PEL_CHECK_TEXT(std::bad_alloc().what(), "bad allocation");
    PEL_CHECK_TEXT(std::bad_exception().what(), "bad exception");
    PEL_CHECK_TEXT(std::bad_alloc("x").what(), "x");
    std::bad_exception assigned;
    assigned = std::bad_exception("assigned");
    PEL_CHECK_TEXT(assigned.what(), "assigned");
    const std::bad_alloc copy(std::bad_alloc("copied"));
    PEL_CHECK_TEXT(copy.what(), "copied");
}

// NOLINTEND(performance-unnecessary-copy-initialization)
