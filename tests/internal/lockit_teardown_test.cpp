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
#include "platform/loader.h"

namespace {

// Exits 0 when every guard after teardown returned at once.
[[noreturn]] void guards_after_teardown() {
    { zub::_Lockit first; } // sets the lock up and registers its teardown
    auto* entered_before = new zub::_Lockit;
    zub::module_entry(nullptr, zub::platform::DLL_PROCESS_DETACH, nullptr);
    delete entered_before; // must not leave a section that no longer exists

    zub::_Lockit mine; // neither locks nor fails
    std::atomic<bool> other_done{false};
    std::thread other([&] {
        zub::_Lockit theirs; // would block behind `mine` if guards still locked
        other_done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!other_done && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!other_done) {
        (void)std::fputs("a guard after teardown blocked\n", stderr);
        std::_Exit(1);
    }
    other.join();
    (void)std::fputs("guards after teardown returned at once\n", stderr);
    std::exit(0);
}

TEST(LockitDeathTest, AfterTheExitListHasRunGuardsNeitherLockNorFail) {
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process: the lock unused
    EXPECT_EXIT(guards_after_teardown(), ::testing::ExitedWithCode(0),
                "guards after teardown returned at once");
}

} // namespace
