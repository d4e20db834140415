// SPDX-License-Identifier: BSL-1.0
// A client built with ThreadSanitizer against the installed library, which is
// not: the sanitizer sees only what the client's own code does, and the lock
// only through the library's annotations. Four threads add to a counter that
// only _Lockit guards, copy and drop one shared string, and pass strings of
// their own to each other through a slot under the lock, so that one thread
// gives back a block that another made. Run with halt_on_error=1: any report
// ends the run with the sanitizer's exit code.
#include <zubcprt.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

const int kThreads = 4;
const int kRounds = 2000;

// What the threads share. Made in main: a static string's construction may throw.
struct shared_state {
    long counter = 0; // no atomic: only the lock orders it
    zub::string slot; // passed from thread to thread, under the lock
    const zub::string text{"shared by every thread, copied and dropped by each"};
    const zub::wstring wide = zub::wstring(text.size(), static_cast<unsigned short>('w'));
};

void work(shared_state& shared, int id) {
    for (int i = 0; i < kRounds; ++i) {
        {
            zub::_Lockit guard;
            const long seen = shared.counter;
            if (i % 16 == 0) {
                zub::_Lockit nested; // the holder enters again
                shared.counter = seen + 1;
            } else {
                shared.counter = seen + 1;
            }
        }

        // Copies of one block, taken and dropped on every thread at once, and
        // only read: a copy made sole inside the library (a writable access,
        // an edit) drops its share there, where the sanitizer cannot see it, and
        // the last owner giving the block back on another thread would then be
        // reported as racing with the library's copying of the units.
        const zub::string copy(shared.text);
        zub::wstring wide_copy;
        wide_copy = shared.wide;
        if (copy[0] != 's' || static_cast<const zub::wstring&>(wide_copy)[0] != 'w')
            std::abort();

        // A block made here, given back on whichever thread takes it next.
        zub::string mine(static_cast<unsigned int>(40 + id), static_cast<char>('a' + id));
        zub::string taken;
        {
            zub::_Lockit guard;
            shared.slot.swap(mine);
            taken.swap(mine); // what the previous thread left in the slot
        }
        if (!taken.empty() &&
            (taken.size() < 40 || taken[0] != static_cast<char>('a' + taken.size() - 40)))
            std::abort();
    }
}

} // namespace

int main() {
    shared_state shared;
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, std::ref(shared), t);
    for (std::thread& t : threads)
        t.join();
    if (shared.counter != long(kThreads) * kRounds) {
        (void)std::fprintf(stderr, "the counter lost updates: %ld\n", shared.counter);
        return 1;
    }
    return 0;
}
