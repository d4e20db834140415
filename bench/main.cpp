// SPDX-License-Identifier: BSL-1.0
// One run that measures this library's strings and lock beside what a user would
// use instead: the host's std::string and std::u16string, libstdc++'s old
// reference-counted string, libc++'s std::string (when installed), the C library's
// block routines as the floor, and a recursive pthread mutex and
// std::recursive_mutex beside _Lockit.
//
// Benchmarks are named workload/implementation/size, size in bytes of text (the
// wide strings hold half as many units), or threads:N for the lock, so that
// bench/report.py can pivot them.
//
// The run has two phases, in this order. libstdc++ (its reference counts) and glibc
// (malloc) take cheaper paths while the process has never had a second thread, so
// everything first runs while there has been none; then one thread is started and
// joined, and the workloads that copy, allocate or lock run again. Their names say
// which phase they belong to: copy.before_thread, copy.after_thread.
//
// --phase=first or --phase=second registers one phase only, so that each can run
// in a process of its own with its repetitions interleaved at random
// (--benchmark_enable_random_interleaving): a change in the machine's speed
// during the run then falls on every implementation alike, rather than on those
// whose repetitions happened to run at that moment.
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/single_threaded.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "peer.h"
#include "zubcprt.h"

namespace {

using bench::Job;
using bench::Peer;
using bench::Workload;

const char* const kWorkloadNames[bench::kWorkloadCount] = {"copy",
                                                           "substr",
                                                           "construct",
                                                           "assign",
                                                           "assign_text",
                                                           "append_unit",
                                                           "append_unit_reserved",
                                                           "append_chunk",
                                                           "append_chunk_reserved",
                                                           "insert_middle",
                                                           "replace_middle",
                                                           "find_unit",
                                                           "find_unit_miss",
                                                           "find_substring",
                                                           "find_substring_miss",
                                                           "rfind_substring",
                                                           "find_first_of",
                                                           "compare",
                                                           "concat"};

// What the second phase repeats: the workloads whose cost depends on reference
// counts or on malloc.
bool repeated_after_a_thread(Workload w) {
    return w == bench::kCopy || w == bench::kSubstr || w == bench::kConstruct ||
           w == bench::kAssign || w == bench::kAssignText || w == bench::kConcat;
}

// kOnly: a workload that runs once, in the first phase; kBefore and kAfter: the two
// runs of one that is repeated.
enum class Phase { kOnly, kBefore, kAfter };

// False, with the benchmark marked failed, when the process is not in the phase the
// benchmark's name claims (an interleaved run reorders them).
bool in_phase(benchmark::State& state, Phase phase) {
    if (phase == Phase::kAfter) {
        static const bool started = [] {
            std::thread([] {}).join();
            return true;
        }();
        (void)started;
        if (__libc_single_threaded != 0) {
            state.SkipWithError("a thread has run, yet the process still counts as "
                                "single-threaded");
            return false;
        }
    } else if (__libc_single_threaded == 0) {
        state.SkipWithError("a thread has already run: this is not the first phase");
        return false;
    }
    return true;
}

// One registered benchmark of a string workload.
struct Case {
    const Peer* peer;
    Workload w;
    unsigned bytes;
    Phase phase;
    // Iterations per call into the peer, found on the first run and kept: the
    // repetitions must all count the same iterations.
    std::uint64_t batch = 0;
};

// Enough iterations that the indirect call is lost in a couple of microseconds of
// work; one for slow operations. Timed warm and doubled until a call lasts that
// long: the first iteration alone pays for cold caches, branch predictors and
// the clock's own reading, often a hundred times a fast operation, and a batch
// derived from it would leave a few iterations per call and measure the call.
std::uint64_t batch_for(const Job& job) {
    const double enough_ns = 2000;
    job.run(job.state, 1);
    for (std::uint64_t n = 1;; n *= 2) {
        const auto start = std::chrono::steady_clock::now();
        job.run(job.state, n);
        const double ns =
            std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start)
                .count();
        if (ns >= enough_ns || n >= (std::uint64_t(1) << 20))
            return n;
    }
}

void run_string(benchmark::State& state, Case* c) {
    if (!in_phase(state, c->phase))
        return;
    Job job;
    switch (c->peer->prepare(c->w, c->bytes, &job)) {
    case bench::kNotApplicable:
        state.SkipWithError("does not apply");
        return;
    case bench::kWrongResult:
        job.finish(job.state);
        state.SkipWithError("wrong result on the prepared text");
        return;
    case bench::kReady:
        break;
    }
    if (c->batch == 0)
        c->batch = batch_for(job);
    const std::uint64_t batch = c->batch;
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(batch)))
        job.run(job.state, batch);
    job.finish(job.state);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * c->bytes);
    const unsigned units = c->bytes / c->peer->unit_bytes;
    state.counters["units"] = units;
}

// The locks: an empty critical section, entered and left, in batches as the
// strings are.
constexpr int kLockBatch = 64;
// Whatever the run's setting: the lock's cells are short, and the contended ones
// swing most with the machine, so more repetitions keep their medians steady.
constexpr int kLockRepetitions = 15;
pthread_mutex_t g_pthread_recursive;
std::recursive_mutex g_std_recursive;

void lock_zub(benchmark::State& state, Phase phase) {
    if (!in_phase(state, phase))
        return;
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i) {
            zub::_Lockit guard;
            benchmark::ClobberMemory();
        }
}

void lock_pthread(benchmark::State& state, Phase phase) {
    if (!in_phase(state, phase))
        return;
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i) {
            pthread_mutex_lock(&g_pthread_recursive);
            benchmark::ClobberMemory();
            pthread_mutex_unlock(&g_pthread_recursive);
        }
}

void lock_std(benchmark::State& state, Phase phase) {
    if (!in_phase(state, phase))
        return;
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i) {
            std::lock_guard<std::recursive_mutex> guard(g_std_recursive);
            benchmark::ClobberMemory();
        }
}

// What one locked add, one compare-and-exchange and one plain increment of a word
// in memory cost on this machine, each dependent on the last: a reader can tell a
// changed machine from a changed library by these, whatever the library does.
std::atomic<unsigned> g_counted{0};
volatile unsigned g_plain = 0;

void calibrate_locked_add(benchmark::State& state) {
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i)
            g_counted.fetch_add(1, std::memory_order_acq_rel);
}

void calibrate_compare_exchange(benchmark::State& state) {
    unsigned seen = g_counted.load(std::memory_order_relaxed);
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i)
            if (g_counted.compare_exchange_strong(seen, seen + 1, std::memory_order_acq_rel))
                ++seen;
}

void calibrate_plain_increment(benchmark::State& state) {
    while (state.KeepRunningBatch(kLockBatch))
        for (int i = 0; i < kLockBatch; ++i)
            g_plain = g_plain + 1;
}

void register_calibration() {
    benchmark::RegisterBenchmark("calibrate/locked_add", &calibrate_locked_add);
    benchmark::RegisterBenchmark("calibrate/compare_exchange", &calibrate_compare_exchange);
    benchmark::RegisterBenchmark("calibrate/plain_increment", &calibrate_plain_increment);
}

struct Lock {
    const char* name;
    const char* what;
    void (*fn)(benchmark::State&, Phase);
};
const Lock kLocks[] = {
    {"zub", "zub::_Lockit (libzubcprt.so.1)", &lock_zub},
    {"pthread_recursive", "pthread_mutex_t, PTHREAD_MUTEX_RECURSIVE (glibc)", &lock_pthread},
    {"std_recursive_mutex", "std::recursive_mutex (host libstdc++)", &lock_std},
};

std::vector<const Peer*> all_peers() {
    std::vector<const Peer*> all;
    for (auto* list : {&bench::zub_peers, &bench::host_peers, &bench::old_abi_peers
#ifdef ZUBCPRT_BENCH_LIBCXX
                       ,
                       &bench::libcxx_peers
#endif
         }) {
        const Peer* peers = nullptr;
        const unsigned count = list(&peers);
        for (unsigned i = 0; i < count; ++i)
            all.push_back(&peers[i]);
    }
    return all;
}

void register_strings(const std::vector<const Peer*>& peers, Phase phase) {
    for (unsigned i = 0; i < bench::kWorkloadCount; ++i) {
        const auto w = static_cast<Workload>(i);
        const bool twice = repeated_after_a_thread(w);
        if (twice != (phase != Phase::kOnly))
            continue;
        std::string workload = kWorkloadNames[w];
        if (twice)
            workload += phase == Phase::kBefore ? ".before_thread" : ".after_thread";
        const std::vector<unsigned> sizes = {8, 64, 1024, 65536, 1048576};
        // Single-unit appends also at the sizes between, for the growth curve.
        const std::vector<unsigned> growth_sizes = {8,     64,    1024,   4096,
                                                    16384, 65536, 262144, 1048576};
        const bool growth = w == bench::kAppendUnit || w == bench::kAppendUnitReserved;
        for (const unsigned bytes : growth ? growth_sizes : sizes)
            for (const Peer* peer : peers)
                if (peer->applies(w)) {
                    static std::deque<Case> cases; // live until the run ends
                    cases.push_back(Case{peer, w, bytes, phase});
                    benchmark::RegisterBenchmark(
                        (workload + "/" + peer->name + "/" + std::to_string(bytes)).c_str(),
                        &run_string, &cases.back());
                }
    }
}

void register_locks(Phase phase) {
    const std::string workload =
        phase == Phase::kBefore ? "lock.before_thread" : "lock.after_thread";
    const std::vector<int> threads =
        phase == Phase::kBefore ? std::vector<int>{1} : std::vector<int>{1, 2, 4};
    for (const int n : threads)
        for (const Lock& lock : kLocks)
            benchmark::RegisterBenchmark((workload + "/" + lock.name).c_str(), lock.fn, phase)
                ->Threads(n)
                ->UseRealTime()
                ->Repetitions(kLockRepetitions);
}

// What this binary was compiled for, which the machine's own description does not
// say: an i386 build runs on the same x86-64 processor.
#if defined(__x86_64__)
constexpr const char* kArch = "x86-64";
#elif defined(__i386__)
constexpr const char* kArch = "i386";
#else
constexpr const char* kArch = "unknown";
#endif

void describe(const std::vector<const Peer*>& peers) {
    for (const Peer* peer : peers)
        benchmark::AddCustomContext(std::string("peer.") + peer->name,
                                    std::string(peer->what) + "; " + peer->compiler);
    for (const Lock& lock : kLocks)
        benchmark::AddCustomContext(std::string("lock.") + lock.name, lock.what);
    benchmark::AddCustomContext("zubcprt.build", ZUBCPRT_BENCH_BUILD);
    benchmark::AddCustomContext("zubcprt.arch", kArch);
}

} // namespace

// Takes --phase=first|second out of the arguments: which phases to register.
bool take_phase_option(int* argc, char** argv, bool* first, bool* second) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--phase=", 8) != 0) {
            argv[kept++] = argv[i];
            continue;
        }
        const char* phase = argv[i] + 8;
        *first = std::strcmp(phase, "first") == 0;
        *second = std::strcmp(phase, "second") == 0;
        if (!*first && !*second) {
            std::fprintf(stderr, "--phase takes first or second, not %s\n", phase);
            return false;
        }
    }
    *argc = kept;
    argv[kept] = nullptr;
    return true;
}

int main(int argc, char** argv) {
    bool first = true, second = true;
    if (!take_phase_option(&argc, argv, &first, &second))
        return 2;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&g_pthread_recursive, &attr);
    pthread_mutexattr_destroy(&attr);

    // Registration order is the order of the run.
    const std::vector<const Peer*> peers = all_peers();
    describe(peers);
    if (first) {
        register_calibration();
        register_strings(peers, Phase::kOnly);
        register_strings(peers, Phase::kBefore);
        register_locks(Phase::kBefore);
    }
    if (second) {
        register_strings(peers, Phase::kAfter);
        register_locks(Phase::kAfter);
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
