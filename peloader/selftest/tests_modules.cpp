// SPDX-License-Identifier: BSL-1.0
// Loading: relocation, imports by name between the modules, data imports,
// calls of members and virtual functions across the module boundary, and the
// loader's notifications.
#include "tests.h"

namespace {

unsigned int preferred_base(const unsigned char* image) {
    unsigned int nt_offset;
    memcpy(&nt_offset, image + 0x3C, 4);
    unsigned int base;
    // ImageBase follows the signature, the file header and 28 bytes of the
    // optional header.
    memcpy(&base, image + nt_offset + 4 + 20 + 28, 4);
    return base;
}

class faster : public counter {
public:
    explicit faster(int start) : counter(start) {}
    int step() const override { return 10; }
};

unsigned long __stdcall do_nothing(void*) { return 0; }

} // namespace

PEL_CASE(modules_are_relocated) {
    const unsigned char* images[] = {__ImageBase, selftest_image_base()};
    for (const unsigned char* image : images)
        PEL_CHECK((unsigned int)image != preferred_base(image));
    // Pointers stored in read-only data, in both modules.
    PEL_CHECK_TEXT(selftest_name(0), "alpha");
    PEL_CHECK_TEXT(selftest_name(2), "gamma");
    PEL_CHECK_EQUAL(selftest_apply(0, 21), 42);
    PEL_CHECK_EQUAL(selftest_apply(1, 5), -5);
    static const char* const local[] = {"one", "two"};
    volatile unsigned int i = 1;
    PEL_CHECK_TEXT(local[i], "two");
}

PEL_CASE(data_imports_reach_the_exporting_module) {
    int before = selftest_value;
    PEL_CHECK_EQUAL(selftest_bump_value(), before + 1);
    PEL_CHECK_EQUAL(selftest_value, before + 1);
    selftest_value = 100;
    PEL_CHECK_EQUAL(selftest_bump_value(), 101);
}

PEL_CASE(members_and_virtual_functions_across_modules) {
    counter c(5);
    c.add(3);
    PEL_CHECK_EQUAL(c.value(), 8);
    c.advance();
    PEL_CHECK_EQUAL(c.value(), 9);
    // The DLL's advance() calls this module's step() through the vtable.
    faster f(0);
    f.advance();
    f.advance();
    PEL_CHECK_EQUAL(f.value(), 20);
    unsigned int live = pel_live_blocks();
    counter* on_heap = new faster(1);
    on_heap->advance();
    PEL_CHECK_EQUAL(on_heap->value(), 11);
    delete on_heap; // the virtual destructor, from a base declared in the DLL
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

PEL_CASE(dependencies_are_attached_first) {
    PEL_CHECK_EQUAL(entry_seen.library_attached_at_our_attach, 1);
    PEL_CHECK_EQUAL(selftest_attached, 1);
}

PEL_CASE(thread_notifications_reach_only_modules_that_want_them) {
    PEL_CHECK_EQUAL(pel_thread_library_calls_disabled(selftest_image_base()), 1);
    PEL_CHECK_EQUAL(pel_thread_library_calls_disabled(__ImageBase), 0);
    int attaches = entry_seen.thread_attaches;
    int detaches = entry_seen.thread_detaches;
    void* threads[2];
    for (void*& t : threads)
        t = CreateThread(0, 0, do_nothing, 0, 0, 0);
    for (void* t : threads) {
        PEL_CHECK_EQUAL(WaitForSingleObject(t, INFINITE), 0);
        CloseHandle(t);
    }
    PEL_CHECK_EQUAL(entry_seen.thread_attaches, attaches + 2);
    PEL_CHECK_EQUAL(entry_seen.thread_detaches, detaches + 2);
    PEL_CHECK_EQUAL(selftest_thread_notifications, 0);
}
