// SPDX-License-Identifier: BSL-1.0
// The very first guards of a fresh process, constructed by many threads at once.
//
// Exactly one thread may set the lock up; every other one must poll in 1 ms sleeps
// until it is ready, then wait its turn in the section. The thread that sets the
// lock up registers its teardown on the library's exit list, whose block comes
// from the C library's realloc; the library reaches realloc and nanosleep through
// the dynamic linker, so the definitions below take their place. They count the
// realloc calls made from inside the library (the set-ups) and the sleeps, and
// hold the one set-up open until every other thread is polling, which makes the
// race certain instead of likely. Exits 0 when all of it held.
#include <dlfcn.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "support/check.h"
#include "support/image.h"
#include "zubcprt.h"

namespace {

const int kThreads = 8;

image::span library; // found before the threads start
std::atomic<int> setups{0};
std::atomic<int> pollers{0};      // threads that slept 1 ms at least once
std::atomic<int> other_sleeps{0}; // sleeps of any other length
std::atomic<int> inside{0};
std::atomic<int> entered{0};
std::atomic<bool> overlapped{false};
std::atomic<bool> go{false};
thread_local int polled = 0; // not a bool: valgrind's i386 faults on a 1-byte TLS block

void first_guard() {
    while (!go)
        sched_yield();
    zub::_Lockit guard;
    if (inside.fetch_add(1) != 0)
        overlapped = true;
    for (int i = 0; i < 100; ++i) // stay a moment, so that a second holder would overlap
        sched_yield();
    ++entered;
    inside.fetch_sub(1);
}

// The one set-up waits here until every other thread polls.
void hold_the_set_up_open() {
    ++setups;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pollers < kThreads - 1 && std::chrono::steady_clock::now() < deadline)
        sched_yield();
}

} // namespace

extern "C" ZUBCPRT_STAND_IN void* realloc(void* block, size_t bytes) {
    typedef void* (*Fn)(void*, size_t);
    static constinit image::next_definition<Fn> real("realloc");
    if (library.contains(__builtin_return_address(0)))
        hold_the_set_up_open();
    const Fn fn = real.get();
    return fn != nullptr ? fn(block, bytes) : nullptr; // null only inside dlsym
}

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
    typedef int (*Fn)(const struct timespec*, struct timespec*);
    static constinit image::next_definition<Fn> real("nanosleep");
    if (request->tv_sec == 0 && request->tv_nsec == 1000000) {
        if (polled == 0) {
            polled = 1;
            ++pollers;
        }
    } else {
        ++other_sleeps;
    }
    return real.get()(request, remaining);
}

int main() {
    library = image::containing(dlsym(RTLD_DEFAULT, "_ZN3zub7_LockitC1Ev"));
    if (!check(library.begin != library.end, "the library's image is found"))
        return 1;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(first_guard);
    go = true;
    for (std::thread& t : threads)
        t.join();

    bool ok = check(setups == 1, "exactly one thread sets the lock up");
    ok &= check(pollers == kThreads - 1, "every other thread polls while it does");
    ok &= check(other_sleeps == 0, "the polls sleep 1 ms each");
    ok &= check(entered == kThreads && !overlapped, "then each holds the lock in turn");
    { zub::_Lockit later; } // the fast path: no second set-up
    ok &= check(setups == 1, "later guards find the lock ready");
    (void)std::fprintf(stderr, "%d threads: %d set-up, %d pollers%s\n", kThreads, setups.load(),
                       pollers.load(), ok ? "" : " (failed)");
    return ok ? 0 : 1;
}
