// SPDX-License-Identifier: BSL-1.0
// The C runtime's block and text routines, wide classification, the base
// class exception, and the faults that end a case.
#include "tests.h"

// The base class's vtable, imported as data.
extern "C" __declspec(dllimport) const
    void* const exception_vftable[] __asm__("??_7exception@@6B@");

PEL_CASE(block_and_text_routines) {
    char text[8] = "abcdefg";
    // Copies "abcd" onto positions 1 to 4, giving "aabcdfg"; a plain forward byte copy would smear
    // the first letter into "aaaaafg".
    memmove(text + 1, text, 4); // overlapping, upwards
    PEL_CHECK(memcmp(text, "aabcdfg", 7) == 0);
    // Here the copy must run forwards: going from the last byte down would spread the 'd'.
    memmove(text, text + 1, 4); // and back down
    PEL_CHECK(memcmp(text, "abcddfg", 7) == 0);
    PEL_CHECK(memcmp("ab", "ac", 2) < 0);
    PEL_CHECK(memcmp("\xff", "\x01", 1) > 0); // bytes compare unsigned
    PEL_CHECK(memcmp("same", "same", 0) == 0);
    PEL_CHECK(memchr(text, 'd', 7) == text + 3);
    PEL_CHECK(memchr(text, 'g', 6) == 0);
    PEL_CHECK(memset(text, 'x', 3) == text);
    PEL_CHECK(memcpy(text + 3, "yz", 2) == text + 3);
    PEL_CHECK(memcmp(text, "xxxyzfg", 7) == 0);
    PEL_CHECK_EQUAL(strlen(""), 0);
    PEL_CHECK_EQUAL(strlen("four"), 4);
    // 0x100 has a zero low byte and 0xFFFF is -1 when signed, yet neither may end the count; the
    // full zero unit at index 3 does.
    const unsigned short wide[] = {0x41, 0xFFFF, 0x100, 0, 0x42};
    PEL_CHECK_EQUAL(wcslen(wide), 3);
}

PEL_CASE(wide_classification_of_latin1) {
    struct row {
        unsigned short c;
        unsigned short mask;
        // Expected result as 0 or 1. iswctype may return any nonzero value, so its result is
        // reduced to 0 or 1 first; 'A' with 1 compares as 0x410001.
        unsigned int member;
    };
    const row rows[] = {
        {'A', 0x001, 1},  {'A', 0x080, 1},  {'G', 0x080, 0},    {'a', 0x100, 1},  {'z', 0x001, 0},
        {'5', 0x004, 1},  {'5', 0x103, 0},  {' ', 0x040, 1},    {' ', 0x010, 0},  {'\t', 0x028, 1},
        {'\t', 0x040, 0}, {'~', 0x010, 1},  {0x7F, 0x020, 1},   {0x85, 0x020, 1}, {0xA0, 0x048, 1},
        {0xC9, 0x101, 1}, {0xC9, 0x002, 0}, {0xE9, 0x102, 1},   {0xD7, 0x010, 1}, {0xD7, 0x103, 0},
        {0xDF, 0x002, 1}, {0xB2, 0x004, 1}, {0x100, 0xFFFF, 0},
    };
    // The code point rides along, so a failure names the row.
    for (const row& r : rows)
        PEL_CHECK_EQUAL(r.c << 16 | (iswctype(r.c, r.mask) != 0), r.c << 16 | r.member);
}

PEL_CASE(exception_base_owns_copies_of_its_text) {
    unsigned int blocks = pel_live_malloc_blocks();
    {
        // A writable array, so that changing it afterwards shows whether the exception kept the
        // pointer or a copy.
        char source[] = "first";
        exception a(source);
        source[0] = 'F';
        PEL_CHECK_TEXT(a.what(), "first");
        exception b(a);
        PEL_CHECK(b.what() != a.what());
        PEL_CHECK_TEXT(b.what(), "first");
        exception c("other");
        c = a;
        PEL_CHECK_TEXT(c.what(), "first");
        // Assigns c to itself through an alias; releasing the old text before copying it would
        // lose the message.
        exception& same = c;
        c = same;
        PEL_CHECK_TEXT(c.what(), "first");
        const char* none = 0;
        exception d(none);
        PEL_CHECK_TEXT(d.what(), "Unknown exception");
        PEL_CHECK(*reinterpret_cast<const void* const*>(&a) == exception_vftable);
        // One block each for a, b and c: the assignment released "other", and the default text of
        // d takes none.
        PEL_CHECK_EQUAL(pel_live_malloc_blocks(), blocks + 3);
    }
    PEL_CHECK_EQUAL(pel_live_malloc_blocks(), blocks);
}

PEL_CASE(exception_base_deleted_through_its_vtable) {
    unsigned int live = pel_live_blocks();
    exception* e = new exception("on the heap");
    delete e; // slot 0: the deleting destructor of the runtime's class
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

// No sides() call is visible here: when vanishing is destroyed, ~shape calls count_sides(), and by
// then the vtable is that of shape, whose slot for sides() is _purecall.
PEL_CASE_FAILS(pure_virtual_call_is_reported, "pure virtual function called") {
    selftest_call_pure_virtual();
}

PEL_CASE_FAILS(write_to_read_only_data_is_reported, "access violation") {
    // The cast changes only the type; the page stays read-only, so the store below has to fault
    // for the case to pass.
    char* text = const_cast<char*>(selftest_readonly_text());
    text[0] = 'C';
}
