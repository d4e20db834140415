// SPDX-License-Identifier: BSL-1.0
// The library's own translation units include the platform layer before any C
// library header, so this one does too: the answer must not depend on what a
// unit happened to include first.
#include "platform/threads.h"
//
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "support/reexec.h"

namespace {

TEST(SingleThreaded, YesInAFreshProcessAndNoOnceASecondThreadHasRun) {
    if (const char* why = reexec::unavailable())
        GTEST_SKIP() << why;
    GTEST_FLAG_SET(death_test_style, "threadsafe"); // a fresh process
    EXPECT_EXIT(
        {
            const bool before = zub::platform::single_threaded();
            std::thread([] {}).join();
            const bool after = zub::platform::single_threaded();
            std::_Exit(before && !after ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
