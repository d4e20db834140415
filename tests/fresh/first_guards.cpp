// The very first guards of a fresh process, constructed by many threads at once.
//
// Exactly one thread may set the lock up; every other one must poll in 1 ms sleeps
// until it is ready, then wait its turn in the section. The library reaches the C
// library's pthread_mutex_init and nanosleep through the dynamic linker, so the
// definitions below take their place: they count initialisations and sleeps, and
// hold the one initialisation open until every other thread is polling, which
// makes the race certain instead of likely. Exits 0 when all of it held.
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "zubcprt.h"

namespace {

const int kThreads = 8;

std::atomic<int> initialisations{0};
std::atomic<int> pollers{0};      // threads that slept 1 ms at least once
std::atomic<int> other_sleeps{0}; // sleeps of any other length
std::atomic<int> inside{0};
std::atomic<int> entered{0};
std::atomic<bool> overlapped{false};
std::atomic<bool> go{false};
thread_local int polled = 0; // not a bool: valgrind's i386 faults on a 1-byte TLS block

template <class Fn>
Fn next_definition(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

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

bool check(bool ok, const char* what) {
    if (!ok)
        (void)std::fprintf(stderr, "FAILED: %s\n", what);
    return ok;
}

} // namespace

extern "C" int pthread_mutex_init(pthread_mutex_t* mutex, const pthread_mutexattr_t* attr) {
    typedef int (*Fn)(pthread_mutex_t*, const pthread_mutexattr_t*);
    static const Fn real = next_definition<Fn>("pthread_mutex_init");
    ++initialisations;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (pollers < kThreads - 1 && std::chrono::steady_clock::now() < deadline)
        sched_yield();
    return real(mutex, attr);
}

extern "C" int nanosleep(const struct timespec* request, struct timespec* remaining) {
    typedef int (*Fn)(const struct timespec*, struct timespec*);
    static const Fn real = next_definition<Fn>("nanosleep");
    if (request->tv_sec == 0 && request->tv_nsec == 1000000) {
        if (polled == 0) {
            polled = 1;
            ++pollers;
        }
    } else {
        ++other_sleeps;
    }
    return real(request, remaining);
}

int main() {
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(first_guard);
    go = true;
    for (std::thread& t : threads)
        t.join();

    bool ok = check(initialisations == 1, "exactly one thread initialises the section");
    ok &= check(pollers == kThreads - 1, "every other thread polls while it does");
    ok &= check(other_sleeps == 0, "the polls sleep 1 ms each");
    ok &= check(entered == kThreads && !overlapped, "then each holds the lock in turn");
    { zub::_Lockit later; } // the fast path: no second initialisation
    ok &= check(initialisations == 1, "later guards find the lock ready");
    (void)std::fprintf(stderr, "%d threads: %d initialisation, %d pollers%s\n", kThreads,
                       initialisations.load(), pollers.load(), ok ? "" : " (failed)");
    return ok ? 0 : 1;
}
