// SPDX-License-Identifier: BSL-1.0
// A client built with ThreadSanitizer against the installed library, which is
// not: blocks that one thread leaves inside the library and another then writes
// in place or gives back. The sanitizer sees only the client's own changes of a
// share count; the library tells it of its own, or these would be reported as
// races. Each case runs in a process of its own, named by the argument; run
// with halt_on_error=1, any report ends it with the sanitizer's exit code.
//
//   assign   another owner of the block assigns a new value (the library
//            leaves the block), then this thread appends in place, inline
//   consumer a producer hands a copy over under a mutex and drops its own; the
//            consumer reassigns its copy, inside the library, as the last
//            owner or not
#include <zubcprt.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

namespace {

const int kRounds = 200;

// No happens-before from the flag itself: only the share count may order the
// units, as it does for a client of an instrumented library.
std::atomic<bool> done{false};

bool assign_case() {
    for (int round = 0; round < kRounds; ++round) {
        zub::string mine("a text that two strings share at first");
        auto* other = new zub::string(mine);
        done.store(false, std::memory_order_relaxed);
        std::thread owner([other] {
            unsigned long sum = 0;
            const char* const units = other->c_str(); // read here, in the client
            for (unsigned int i = 0; i <= other->size(); ++i)
                sum += static_cast<unsigned char>(units[i]);
            *other = "text"; // leaves the shared block, inside the library
            done.store(sum != 0, std::memory_order_relaxed);
        });
        while (!done.load(std::memory_order_relaxed))
            std::this_thread::yield();
        mine += 'x'; // the other owner has left: the block is this string's alone, written in place
        if (mine.size() != 39 || mine[38] != 'x')
            return false;
        owner.join();
        delete other;
    }
    return true;
}

bool consumer_case() {
    std::mutex slot_mutex;
    zub::string slot;
    bool full = false;
    std::thread producer([&] {
        for (int round = 0; round < kRounds; ++round) {
            zub::string made(40, static_cast<char>('a' + round % 26));
            for (;;) {
                std::lock_guard<std::mutex> hold(slot_mutex);
                if (!full) {
                    slot = made; // a share of the block
                    full = true;
                    break;
                }
            }
        } // made dropped here, unordered with the consumer's drop
    });
    for (int round = 0; round < kRounds; ++round) {
        zub::string taken;
        for (;;) {
            std::lock_guard<std::mutex> hold(slot_mutex);
            if (full) {
                taken = slot;
                slot = zub::string();
                full = false;
                break;
            }
        }
        if (taken.size() != 40 || taken[0] != static_cast<char>('a' + round % 26))
            return false;
        taken = "consumed"; // leaves the block inside the library, perhaps last
    }
    producer.join();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const char* const name = argc == 2 ? argv[1] : "";
    if (std::strcmp(name, "assign") == 0)
        return assign_case() ? 0 : 1;
    if (std::strcmp(name, "consumer") == 0)
        return consumer_case() ? 0 : 1;
    (void)std::fprintf(stderr, "usage: %s assign|consumer\n", argv[0]);
    return 2;
}
