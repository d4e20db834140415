// SPDX-License-Identifier: BSL-1.0
// Distinct strings may be used on different threads at once even when they share
// a block: copies and destructions of sharers change the share count together.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/storage_states.h"

namespace {

// Each thread copies the one source and drops its copies again; any lost update
// of the count shows as a wrong count afterwards (or a double free under ASan).
template <class S>
void copy_on_threads(const S& source, unsigned threads, unsigned rounds) {
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (unsigned r = 0; r < rounds; ++r) {
                S a = source;
                S b = a;
                S c(b, 0, probe::npos); // the sharing assignment through a part of it all
                ASSERT_EQ(a.c_str(), source.c_str());
                ASSERT_EQ(c.c_str(), source.c_str());
            }
        });
    for (std::thread& t : pool)
        t.join();
}

template <class S>
struct SharedAcrossThreads : ::testing::Test, probe::Units<S> {};
TYPED_TEST_SUITE(SharedAcrossThreads, probe::StringTypes);

TYPED_TEST(SharedAcrossThreads, CopiesOnManyThreadsLeaveTheCountAsItWas) {
    const TypeParam source = this->text("a string read by every thread");
    copy_on_threads(source, 8, 20000);
    EXPECT_EQ(probe::share_count(source), 0u);

    TypeParam kept = source; // one sharer stays: the count returns to it
    copy_on_threads(source, 8, 20000);
    EXPECT_EQ(probe::share_count(source), 1u);
}

// Near the sharing limit the threads race for the last shares: the count never
// passes the limit, and whoever loses gets a copy of its own.
TYPED_TEST(SharedAcrossThreads, TheSharingLimitHoldsUnderRacingCopies) {
    const TypeParam source = this->text("limit");
    std::vector<TypeParam> sharers(250, source); // count 250
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < 8; ++t)
        pool.emplace_back([&] {
            for (unsigned r = 0; r < 5000; ++r) {
                TypeParam a = source;
                EXPECT_LE(probe::share_count(source), 254u);
                EXPECT_TRUE(a.c_str() == source.c_str() || probe::share_count(a) == 0);
            }
        });
    for (std::thread& t : pool)
        t.join();
    EXPECT_EQ(probe::share_count(source), 250u);
}

} // namespace
