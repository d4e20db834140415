// SPDX-License-Identifier: BSL-1.0
// The lock after the module exit list has run, reached through the module entry.
// Teardown is final, so the scenario runs in a process of its own (a death test
// that re-runs this binary): the other tests keep a working lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "lock/lockit.h"
#include "platform/internal/loader.h"
#include "platform/internal/sync.h"
#include "support/reexec.h"

namespace {

// Ends the process once the thread has set done: 0 and passed on stderr; or, when
// ten seconds go by first, 1 and failed, the thread left stuck.
[[noreturn]] void exit_once_done(const std::atomic<bool>& done, std::thread& thread,
                                 const char* passed, const char* failed) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done) {
        (void)std::fprintf(stderr, "%s\n", failed);
        std::_Exit(1);
    }
    thread.join();
    (void)std::fprintf(stderr, "%s\n", passed);
    std::exit(0);
}

// Exits 0 when every guard after teardown returned at once.
[[noreturn]] void guards_after_teardown() {
    { zub::_Lockit first; } // sets the lock up and registers its teardown
    auto* entered_before = new zub::_Lockit;
    zub::module_entry(nullptr, zub::platform::process_detach, nullptr);
    delete entered_before; // gives its hold back; the section then goes

    zub::_Lockit mine; // neither locks nor fails
    std::atomic<bool> other_done{false};
    std::thread other([&] {
        zub::_Lockit theirs; // would block behind `mine` if guards still locked
        other_done = true;
    });
    exit_once_done(other_done, other, "guards after teardown returned at once",
                   "a guard after teardown blocked");
}

TEST(LockitDeathTest, AfterTheExitListHasRunGuardsNeitherLockNorFail) {
    if (const char* why = reexec::unavailable())
        GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the lock unused
    EXPECT_EXIT(guards_after_teardown(), ::testing::ExitedWithCode(0),
                "guards after teardown returned at once");
}

// Exits 0 when a thread waiting for the lock at teardown gets through once the
// holder's guard ends, instead of waiting for ever on a lock torn down under it.
[[noreturn]] void teardown_while_held_and_awaited() {
    std::atomic<bool> waiting{false}, through{false};
    auto* held = new zub::_Lockit; // sets the lock up, this thread holds it
    std::thread waiter([&] {
        waiting = true;
        zub::_Lockit theirs; // blocks until `held` ends
        through = true;
    });
    while (!waiting)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // time to reach the wait
    zub::module_entry(nullptr, zub::platform::process_detach, nullptr);
    delete held;
    exit_once_done(through, waiter, "the waiting thread got through",
                   "the waiting thread was never released");
}

TEST(LockitDeathTest, TeardownWhileHeldReleasesTheThreadsWaiting) {
    if (const char* why = reexec::unavailable())
        GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(teardown_while_held_and_awaited(), ::testing::ExitedWithCode(0),
                "the waiting thread got through");
}

// Which of the holder's two guards ends first: the one taken before teardown,
// or the one taken after it while the first still held the lock.
enum class first_to_end { guard_after_teardown, guard_before_teardown };

// Exits 0 when a guard that the holder makes after teardown keeps the waiting
// thread out for as long as it lives, a guard on another thread meanwhile lets
// nobody in, and, either way round, the waiter gets in once both of the holder's
// guards have ended.
[[noreturn]] void holder_guards_across_teardown(first_to_end order) {
    std::atomic<bool> waiting{false}, through{false};
    auto* before = new zub::_Lockit; // sets the lock up, this thread holds it
    std::thread waiter([&] {
        waiting = true;
        zub::_Lockit theirs;
        through = true;
    });
    while (!waiting)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // time to reach the wait
    zub::module_entry(nullptr, zub::platform::process_detach, nullptr);
    auto* after = new zub::_Lockit;
    // A guard on a thread that holds nothing neither blocks nor gives back a hold.
    std::atomic<bool> bystander_done{false};
    std::thread bystander([&] {
        { zub::_Lockit theirs; }
        bystander_done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!bystander_done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!bystander_done) {
        (void)std::fprintf(stderr, "a guard after teardown blocked\n");
        std::_Exit(1);
    }
    bystander.join();
    if (order == first_to_end::guard_after_teardown) {
        delete after;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (through) {
            (void)std::fprintf(stderr, "the guard after teardown gave back the older hold\n");
            std::_Exit(1);
        }
        delete before;
    } else {
        delete before;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (through) {
            (void)std::fprintf(stderr, "the guard after teardown held nothing\n");
            std::_Exit(1);
        }
        delete after;
    }
    exit_once_done(through, waiter, "the waiter got in after the holder's last guard",
                   "the waiting thread was never released");
}

TEST(LockitDeathTest, AGuardMadeAfterTeardownGivesBackOnlyItsOwnHold) {
    if (const char* why = reexec::unavailable())
        GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const first_to_end order :
         {first_to_end::guard_after_teardown, first_to_end::guard_before_teardown}) {
        SCOPED_TRACE(order == first_to_end::guard_after_teardown ? "nested: the newer ends first"
                                                                 : "the older ends first");
        EXPECT_EXIT(holder_guards_across_teardown(order), ::testing::ExitedWithCode(0),
                    "the waiter got in after the holder's last guard");
    }
}

// A section retired while held and awaited is never pulled from under its users:
// the waiter gets through once the holder has left, and it stays a working mutex.
TEST(Section, RetiredWhileHeldAndAwaitedLivesOn) {
    zub::platform::section section = {};
    zub::platform::set_up_section(&section);
    zub::platform::enter_section(&section);
    zub::platform::enter_section(&section); // recursive
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        zub::platform::enter_section(&section);
        entered = true;
        EXPECT_TRUE(zub::platform::section_held_by_this_thread(&section));
        zub::platform::leave_section(&section);
        EXPECT_FALSE(zub::platform::section_held_by_this_thread(&section));
    });
    // The waiter marks the section awaited before it blocks.
    while (__atomic_load_n(&section.word, __ATOMIC_SEQ_CST) != 2)
        std::this_thread::yield();
    zub::platform::retire_section(&section);
    EXPECT_TRUE(zub::platform::section_held_by_this_thread(&section));
    zub::platform::leave_section(&section);
    EXPECT_FALSE(entered); // the first hold still stands
    zub::platform::leave_section(&section);
    waiter.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(zub::platform::section_held_by_this_thread(&section));
    zub::platform::enter_section(&section); // still a mutex, and idle
    zub::platform::leave_section(&section);
}

// Retired by a thread that holds it (teardown at exit inside a guard), or while
// nobody uses it: either way it still excludes, and its holder can let others in.
TEST(Section, RetiredHeldOrIdleStillExcludesAndPassesOn) {
    for (const bool held : {true, false}) {
        SCOPED_TRACE(held ? "retired by its holder" : "retired while idle");
        zub::platform::section section = {};
        zub::platform::set_up_section(&section);
        if (held)
            zub::platform::enter_section(&section);
        zub::platform::retire_section(&section);
        if (!held)
            zub::platform::enter_section(&section);
        EXPECT_TRUE(zub::platform::section_held_by_this_thread(&section));

        std::atomic<bool> entered{false};
        std::thread other([&] {
            zub::platform::enter_section(&section);
            entered = true;
            zub::platform::leave_section(&section);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(entered) << "another thread entered a held section";
        zub::platform::leave_section(&section);
        other.join();
        EXPECT_TRUE(entered);
    }
}

} // namespace
