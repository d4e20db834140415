// SPDX-License-Identifier: BSL-1.0
// A thread that ends while its guard still holds the lock (the client's fault):
// the lock stays held for good, and the next thread must wait for it like any
// other, even one that the C library builds on the ended thread's stack and
// control block, so that its thread pointer is the same. The lock is left stuck,
// so this runs in a process of its own. Exits 0 when the new thread stayed out.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>

#include "support/check.h"
#include "zubcprt.h"

namespace {

alignas(zub::_Lockit) unsigned char never_destroyed[sizeof(zub::_Lockit)];
void* dead_holder_pointer = nullptr;
void* next_thread_pointer = nullptr;
std::atomic<bool> trying{false};
std::atomic<bool> entered{false};

void* hold_and_end(void*) {
    dead_holder_pointer = __builtin_thread_pointer();
    new (never_destroyed) zub::_Lockit;
    return nullptr;
}

void* try_to_enter(void*) {
    next_thread_pointer = __builtin_thread_pointer();
    trying = true;
    zub::_Lockit guard;
    entered = true;
    return nullptr;
}

} // namespace

int main() {
    // Threads made with the same attributes, one after the other has been joined:
    // the C library hands the second the first one's cached stack.
    pthread_t thread;
    if (pthread_create(&thread, nullptr, hold_and_end, nullptr) != 0 ||
        pthread_join(thread, nullptr) != 0 ||
        pthread_create(&thread, nullptr, try_to_enter, nullptr) != 0)
        return check(false, "the threads start");
    while (!trying)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    bool ok = check(next_thread_pointer == dead_holder_pointer,
                    "the new thread has the ended holder's thread pointer");
    ok &= check(!entered, "the new thread waits for the lock the ended thread holds");
    (void)std::fprintf(stderr, "the new thread %s\n", entered ? "entered" : "waits");
    // The waiting thread never gets the lock: end the process around it.
    std::_Exit(ok ? 0 : 1);
}
