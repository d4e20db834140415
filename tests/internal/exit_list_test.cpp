// SPDX-License-Identifier: BSL-1.0
// The module-local exit list and the module entry.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/internal/exit_list.h"
#include "platform/internal/loader.h"
#include "platform/internal/runtime.h"

namespace {

// The registered functions take no arguments and return nothing, so they report their order
// through this shared string; a test clears it before registering anything.
std::string trace;
void run_a() { trace += "A"; }
void run_b() { trace += "B"; }
void run_c() { trace += "C"; }

TEST(ExitList, RunsEveryFunctionOnceNewestFirstSkippingEmptyEntries) {
    zub::exit_list list;
    list.attach(zub::platform::resize_block, zub::platform::free_block);
    trace.clear();
    EXPECT_EQ(list.add(run_a), 0);
    EXPECT_EQ(list.add(nullptr), 0);
    EXPECT_EQ(list.add(run_b), 0);
    for (int i = 0; i < 10; ++i) // past the first growth of the list
        EXPECT_EQ(list.add(run_c), 0);
    list.run_and_discard();
    EXPECT_EQ(trace, "CCCCCCCCCCBA");
    list.run_and_discard(); // discarded: nothing runs twice
    EXPECT_EQ(trace, "CCCCCCCCCCBA");
    EXPECT_EQ(list.add(run_a), 0); // the storage stays with the list
    list.run_and_discard();
    EXPECT_EQ(trace, "CCCCCCCCCCBAA");
}

int grants = 0;
// The count drops even when a request is refused: with grants at 0 the test fails, grants becomes
// -1 and realloc is not called, so the old block stays valid.
void* limited_resize(void* block, zub::exit_list::size_type size) {
    return grants-- > 0 ? std::realloc(block, size) : nullptr;
}

TEST(ExitList, RegistrationThatCannotExtendTheListFailsAndKeepsIt) {
    zub::exit_list list;
    trace.clear();
    EXPECT_EQ(list.add(run_a), -1); // no storage before attach
    list.attach(limited_resize, zub::platform::free_block);
    grants = 0;
    EXPECT_EQ(list.add(run_a), -1);
    grants = 1;
    EXPECT_EQ(list.add(run_a), 0);
    for (int i = 0; i < 3; ++i) // the first block holds four
        EXPECT_EQ(list.add(run_b), 0);
    EXPECT_EQ(list.add(run_c), -1);
    list.run_and_discard();
    EXPECT_EQ(trace, "BBBA");
}

// Loading this test already delivered process attach through the init hook.
// (That the Windows module switches the loader's thread notifications off is
// checked there, through the loader: tests/windows/module.cpp.)
TEST(ModuleEntry, IgnoresThreadEventsAndDetachRunsTheList) {
    trace.clear();
    EXPECT_TRUE(zub::module_entry(nullptr, zub::platform::thread_attach, nullptr));
    EXPECT_EQ(zub::register_at_exit(run_a), 0);
    EXPECT_EQ(zub::register_at_exit(run_b), 0);
    EXPECT_TRUE(zub::module_entry(nullptr, zub::platform::process_detach, nullptr));
    EXPECT_EQ(trace, "BA");
    EXPECT_TRUE(zub::module_entry(nullptr, zub::platform::process_attach, nullptr));
    EXPECT_TRUE(zub::module_entry(nullptr, zub::platform::process_detach, nullptr));
    EXPECT_EQ(trace, "BA"); // a fresh list is empty
    zub::module_entry(nullptr, zub::platform::process_attach, nullptr);
}

} // namespace
