// SPDX-License-Identifier: BSL-1.0
// The process-wide lock as client threads meet it: nesting, exclusion between
// threads, assignment, and a counter kept exact under contention.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include "zubcprt.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

using std::chrono::milliseconds;

static_assert(sizeof(zub::_Lockit) == 1, "a guard carries no data");
static_assert(!std::is_copy_constructible<zub::_Lockit>::value,
              "a copy would give back a hold it never took");

// Another thread that takes a guard and reports once it holds the lock. Destroy it
// only after this thread's guards have ended.
class Contender {
public:
    Contender()
        : thread_([this] {
              trying_ = true;
              zub::_Lockit guard;
              entered_ = true;
          }) {
        while (!trying_)
            std::this_thread::yield();
    }
    ~Contender() { thread_.join(); }
    Contender(const Contender&) = delete;
    Contender& operator=(const Contender&) = delete;

    // A short limit when it must not get in (the check can only err towards
    // passing), a generous one when it must.
    bool entered_within(milliseconds limit) const {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!entered_ && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(milliseconds(1));
        return entered_;
    }

private:
    std::atomic<bool> trying_{false};
    std::atomic<bool> entered_{false};
    std::thread thread_;
};

constexpr milliseconds kMustWait(30);
constexpr milliseconds kMayEnter(10000);

TEST(Lockit, NestedGuardsKeepTheLockUntilTheOutermostEnds) {
    auto outer = std::make_unique<zub::_Lockit>();
    auto inner = std::make_unique<zub::_Lockit>();
    { zub::_Lockit innermost; } // the section is recursive: no deadlock
    Contender other;
    EXPECT_FALSE(other.entered_within(kMustWait));
    inner.reset(); // the inner hold goes first; the outer one still excludes
    EXPECT_FALSE(other.entered_within(kMustWait));
    outer.reset();
    EXPECT_TRUE(other.entered_within(kMayEnter));
}

TEST(Lockit, AssignmentChangesNoHold) {
    auto a = std::make_unique<zub::_Lockit>();
    {
        zub::_Lockit b;
        EXPECT_EQ(&(*a = b), a.get());
    }
    Contender other; // a gives back exactly its own hold, b did the same
    EXPECT_FALSE(other.entered_within(kMustWait));
    a.reset();
    EXPECT_TRUE(other.entered_within(kMayEnter));
}

TEST(Lockit, GuardsKeepACounterExactUnderContention) {
    const int threads = 4, rounds = 20000;
    long counter = 0; // deliberately not atomic: only the lock protects it
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    std::vector<std::thread> workers;
    workers.reserve(threads);
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                zub::_Lockit guard;
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                const long seen = counter;
                if ((i + t) % 8 == 0) {
                    zub::_Lockit nested; // a second hold on the same thread
                    std::this_thread::yield();
                }
                counter = seen + 1;
                inside.fetch_sub(1);
            }
        });
    for (std::thread& w : workers)
        w.join();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(counter, long(threads) * rounds);
}

// The lock knows its holder by an identity each thread gets at its first guard.
// Threads that take their first guards at the same moment must each get one of
// their own: two under one identity would both pass for the holder, the second
// walking in as if it nested. Fresh threads every round, started together from
// a barrier; each stays inside long enough for such a twin to be seen there.
TEST(Lockit, ThreadsTakingTheirFirstGuardsAtOnceExcludeEachOther) {
    // Valgrind runs one thread at a time: there, a few rounds show the path works.
    const int threads = 8, rounds = RUNNING_ON_VALGRIND ? 5 : 200;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int round = 0; round < rounds && !overlapped; ++round) {
        std::atomic<int> waiting{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> fresh;
        fresh.reserve(threads);
        for (int t = 0; t < threads; ++t)
            fresh.emplace_back([&] {
                waiting.fetch_add(1);
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                zub::_Lockit guard;
                if (inside.fetch_add(1) != 0)
                    overlapped = true;
                for (int look = 0; look < 1000; ++look)
                    if (inside.load(std::memory_order_relaxed) != 1)
                        overlapped = true;
                inside.fetch_sub(1);
            });
        while (waiting.load() != threads)
            std::this_thread::yield();
        go.store(true, std::memory_order_release);
        for (std::thread& f : fresh)
            f.join();
    }
    EXPECT_FALSE(overlapped);
}

} // namespace
