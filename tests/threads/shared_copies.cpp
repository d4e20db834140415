// SPDX-License-Identifier: BSL-1.0
// Eight threads on the objects that client modules share without a lock of their
// own: one narrow and one wide string that every thread copies, and one
// length_error, raised once and handed to every thread through a shared_future,
// which each catches by value (a copy whose message shares the raised object's
// block). Between those copies each thread edits strings of its own, checked
// against the host's strings, and takes nested guards around a counter that only
// the lock protects.
//
// Copying, releasing and unsharing a shared block all change its share count at
// once from several threads: the count must come out exact (0 again once only
// the original owners remain), the shared texts must never change, and no block
// may be given back while another string still reads it.
// Exits 0 when all of it held. Usage: thread_stress [rounds per thread]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/check.h"
#include "support/probe.h"
#include "zubcprt.h"

namespace {

const int kThreads = 8;

std::atomic<int> failures{0};
std::mutex report_mutex;

void fail(int thread, unsigned round, const char* what) {
    if (failures.fetch_add(1) < 10) {
        std::lock_guard<std::mutex> hold(report_mutex);
        (void)std::fprintf(stderr, "FAILED: thread %d, round %u: %s\n", thread, round, what);
    }
}

// One thread's work on one of the shared strings, and its own strings beside it.
template <class S>
class Copier {
public:
    using U = typename S::value_type;
    using Host = probe::Host<U>;

    explicit Copier(const S& shared) : shared_(shared), expected_(probe::to_host(shared)) {}

    // Shares the shared block twice, unshares one copy by editing it and releases
    // both again, with edits of this thread's own string in between.
    bool round(unsigned i) {
        S copy(shared_);
        S second;
        second = copy;
        bool ok = probe::to_host(copy) == expected_;
        const U unit = static_cast<U>('a' + i % 26);
        copy += unit; // leaves the shared block for one of its own
        ok &= probe::to_host(second) == expected_ && probe::to_host(shared_) == expected_;

        const unsigned pos = i % 7;
        own_.assign(second, pos, 9);
        own_.insert(0, copy, copy.size() - 3, 3);
        own_.replace(1, 2, 4, unit);
        own_.append(second);
        own_.erase(5, 11);
        model_ = expected_.substr(pos, 9);
        model_.insert(0, probe::to_host(copy).substr(copy.size() - 3));
        model_.replace(1, 2, 4, unit);
        model_ += expected_;
        model_.erase(5, 11);
        ok &= probe::to_host(own_) == model_;

        own_ = second; // a share again, kept into the next round
        return ok;
    }

    void release() { own_ = S(); }

private:
    const S& shared_;
    const Host expected_;
    S own_;
    Host model_;
};

bool caught_by_value(const std::shared_future<void>& raised) {
    try {
        raised.get();
#pragma GCC diagnostic push
#if !defined(__clang__)                        // clang has no such warning
#pragma GCC diagnostic ignored "-Wcatch-value" // the copy is the point
#endif
    } catch (zub::length_error copy) { // NOLINT(cert-err09-cpp,cert-err61-cpp)
#pragma GCC diagnostic pop
        // The handler's own object: its message shares the raised object's block,
        // and so do a copy of it and an assignment from it.
        zub::length_error again(copy);
        again = copy;
        return std::string(copy.what()) == "string too long" &&
               std::string(again.what()) == "string too long";
    } catch (...) {
    }
    return false;
}

long locked_counter = 0; // deliberately not atomic: only the lock protects it

void nested_guards() {
    zub::_Lockit outer;
    ++locked_counter;
    zub::_Lockit inner; // the lock is recursive
    ++locked_counter;
}

struct Shared {
    zub::string narrow;
    zub::wstring wide;
    std::shared_future<void> raised;
};

void worker(int thread, unsigned rounds, const Shared& shared, const std::atomic<bool>& go) {
    Copier<zub::string> narrow(shared.narrow);
    Copier<zub::wstring> wide(shared.wide);
    while (!go)
        std::this_thread::yield();
    for (unsigned i = 0; i < rounds; ++i) {
        if (!narrow.round(i))
            fail(thread, i, "narrow copies or own edits read wrong");
        if (!wide.round(i))
            fail(thread, i, "wide copies or own edits read wrong");
        if (!caught_by_value(shared.raised))
            fail(thread, i, "the shared exception, caught by value, reads wrong");
        nested_guards();
    }
    narrow.release();
    wide.release();
}

// The message block of the raised object: its share count once nobody copies it.
unsigned raised_message_count(const std::shared_future<void>& raised) {
    try {
        raised.get();
    } catch (const zub::length_error& e) {
        return reinterpret_cast<const unsigned char*>(e.what())[-1];
    } catch (...) {
    }
    return 256;
}

// The library's own length_error, raised by the library, as every thread sees it.
std::exception_ptr raised_once() {
    try {
        zub::_Xlen();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned rounds = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 20000;
    const char* const text = "one text that every thread copies at once, in one block";

    Shared shared = {probe::make<zub::string>(text), probe::make<zub::wstring>(text), {}};
    std::promise<void> thrown;
    thrown.set_exception(raised_once());
    shared.raised = thrown.get_future().share();
    const char* const narrow_block = shared.narrow.c_str();
    const unsigned short* const wide_block = shared.wide.c_str();

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(worker, t, rounds, std::cref(shared), std::cref(go));
    go = true;
    for (std::thread& t : threads)
        t.join();

    bool ok = check(failures == 0, "every round read what it expected");
    ok &= check(shared.narrow.c_str() == narrow_block && probe::share_count(shared.narrow) == 0,
                "the narrow block is its owner's alone again");
    ok &= check(shared.wide.c_str() == wide_block && probe::share_count(shared.wide) == 0,
                "the wide block is its owner's alone again");
    ok &= check(probe::to_host(shared.narrow) == probe::host<zub::string>(text) &&
                    probe::to_host(shared.wide) == probe::host<zub::wstring>(text),
                "the shared texts never changed");
    ok &= check(raised_message_count(shared.raised) == 0,
                "the raised object's message has one owner again");
    ok &=
        check(locked_counter == 2L * kThreads * long(rounds), "the guards kept the counter exact");
    (void)std::fprintf(stderr, "%d threads x %u rounds%s\n", kThreads, rounds,
                       ok ? "" : " (failed)");
    return ok ? 0 : 1;
}
