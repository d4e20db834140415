// SPDX-License-Identifier: BSL-1.0
// Guards taken while the process has one thread, still held when the second
// thread starts: the lock takes them with plain writes, so what those writes
// leave must be what the atomic path works with from then on. The holder's
// hold counts on (a guard nested after the start neither blocks nor releases),
// the new thread waits for the holder's last guard and is woken by it. The
// switch happens once per process, so this runs in a process of its own; a
// hang is ended by an alarm. Exits 0 when all of it held.
#include <sys/single_threaded.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include "support/check.h"
#include "zubcprt.h"

namespace {

std::atomic<bool> trying{false};
std::atomic<bool> entered{false};

void enter_once() {
    trying = true;
    zub::_Lockit guard;
    entered = true;
}

// Long enough for a thread that is not held back to get in.
void let_it_try() { std::this_thread::sleep_for(std::chrono::milliseconds(100)); }

} // namespace

int main() {
    alarm(30);              // a lost wake or a holder that blocks on itself hangs: fail then
    { zub::_Lockit first; } // the set-up out of the way
    std::optional<zub::_Lockit> outer(std::in_place);
    std::optional<zub::_Lockit> inner(std::in_place);
    if (!check(__libc_single_threaded != 0, "the guards are taken with one thread"))
        return 1;

    std::thread other(enter_once);
    while (!trying)
        std::this_thread::yield();
    let_it_try();
    bool ok = check(!entered, "the new thread waits for guards taken before it started");

    { zub::_Lockit after; } // the holder enters again, by its own name
    inner.reset();
    let_it_try();
    ok &= check(!entered, "the holder holds on until its last guard ends");

    outer.reset(); // the waiter sleeps on the word: this leave must wake it
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!entered && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ok &= check(entered, "the last guard's end lets the new thread in");
    other.join();

    { zub::_Lockit again; } // and the lock is free again
    return ok ? 0 : 1;
}
