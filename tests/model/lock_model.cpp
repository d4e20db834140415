// SPDX-License-Identifier: BSL-1.0
// The process-wide lock under the C++ memory model, explored by Relacy: the
// futex section (entry by compare-and-exchange, recursion through the holder's
// name and depth, leaving by an exchange that wakes a waiter when the word says
// 2) and the lock state that guards set up, wait for and tear down. What the
// section protects, and the section's own set-up, are checked variables, so a
// hand-over that orders nothing is reported as a data race.
//
// While the process has one thread the section is taken and given back by plain
// writes (section_order::one_thread). Only the one thread runs then, and the
// first further thread sees those writes because its creation orders them before
// its start: a release by the creator, an acquire by the new thread, as the C
// library's thread creation gives. A model thread that stands for a created one
// waits for that edge before it touches the section. The edge is what puts the
// plain writes before the new thread's compare-and-exchange in the word's
// order; Relacy orders every atomic by when it ran, so it finds nothing when
// the edge is weakened, and no seeded build weakens it.
//
// The plain path is also kept to a process where the section has numbered one
// thread, and the first thread alone takes it without a look at its number.
// The C library's word can be wrong (threads of another namespace's C library
// leave it at one); nothing here models that, as the plain path then orders
// nothing: the real waiter's bounded sleep only keeps such a lock live.
//
// The section's steps mirror platform/linux/sync.h and sync.cpp and take their
// named orderings. The lock state's steps mirror lock/lockit.cpp, which changes
// the state only through the platform's load_acquire, store_release, exchange
// and compare_exchange (the last two full barriers): the orderings those names
// give.
#include "platform/internal/sync.h"

#include "model.h"

namespace {

namespace lib = ZUBCPRT_NAMESPACE::platform;
using model::order;

// The kernel's futex on the section's word. A wait checks that the word still
// reads what the caller saw and queues the caller, as one step; a wake lets one
// queued thread go, or does nothing when none is queued. The kernel's own lock
// orders its steps, as the real one's does. The real sleep is bounded, for a
// wrong one-thread word; here nothing else wakes a sleeper, so a wake the
// protocol fails to give leaves it asleep, and the suite deadlocks.
struct futex {
    rl::mutex kernel;
    rl::condition_variable queue;
    rl::var<int> sleepers;
    rl::var<int> wakes; // given to the queue and not yet taken up

    void start() {
        sleepers($) = 0;
        wakes($) = 0;
    }
    void wait(rl::atomic<unsigned>& word, unsigned expected) {
        kernel.lock($);
        if (word($).load(rl::mo_relaxed) == expected) {
            sleepers($) = sleepers($) + 1;
            while (wakes($) == 0)
                queue.wait(kernel, $);
            wakes($) = wakes($) - 1;
            sleepers($) = sleepers($) - 1;
        }
        kernel.unlock($);
    }
    void wake_one() {
        kernel.lock($);
        if (sleepers($) > wakes($)) {
            wakes($) = wakes($) + 1;
            queue.notify_one($);
        }
        kernel.unlock($);
    }
};

// The section, its holder named by thread index + 1. The numbering of threads
// (thread_number, last_thread_number, first_thread_pointer) is the section's
// here: how many threads have entered, and which entered first.
struct section {
    rl::atomic<unsigned> word; // 0 idle, 1 held, 2 held and perhaps awaited
    rl::atomic<unsigned> owner;
    rl::var<unsigned> depth;
    rl::atomic<unsigned> numbered; // last_thread_number
    rl::atomic<unsigned> sole;     // sole_numbered_thread: 0 none yet, then the
                                   // first, then several
    bool has_number[8] = {};       // thread_number, each thread's own
    futex kernel;

    void start() {
        word($).store(0, rl::mo_relaxed);
        owner($).store(0, rl::mo_relaxed);
        depth($) = 0;
        numbered($).store(0, rl::mo_relaxed);
        sole($).store(0, rl::mo_relaxed);
        for (bool& b : has_number)
            b = false;
        kernel.start();
    }

    // this_thread_number: a thread's first entry numbers it.
    void number(unsigned self) {
        if (has_number[self])
            return;
        has_number[self] = true;
        if (numbered($).fetch_add(1, order(lib::section_order::numbering)) == 0) {
            unsigned none = 0;
            sole($).compare_exchange_strong(none, self, order(lib::section_order::numbered),
                                            order(lib::section_order::numbered));
        } else {
            sole($).store(several, order(lib::section_order::numbered));
        }
    }
    static constexpr unsigned several = 100; // no thread's index
    // sole_thread: flag is the C library's word, right or wrong.
    bool alone(bool flag, unsigned self) {
        return flag && sole($).load(order(lib::section_order::numbered)) == self;
    }

    // flag: the C library says the process has one thread
    // (platform::single_threaded()).
    void enter(unsigned self, bool flag = false) {
        // The first thread alone, told by its thread pointer (here its index).
        if (alone(flag, self)) {
            if (owner($).load(order(lib::section_order::holder)) == self) {
                depth($) = depth($) + 1;
                return;
            }
            if (word($).load(order(lib::section_order::one_thread)) == 0) {
                word($).store(1, order(lib::section_order::one_thread));
                owner($).store(self, order(lib::section_order::holder));
                depth($) = 1;
                return;
            }
        }
        number(self);
        if (owner($).load(order(lib::section_order::holder)) == self) {
            depth($) = depth($) + 1;
            return;
        }
        unsigned idle = 0;
        if (alone(flag, self) && word($).load(order(lib::section_order::one_thread)) == 0) {
            word($).store(1, order(lib::section_order::one_thread));
        } else if (!word($).compare_exchange_strong(idle, 1, order(lib::section_order::take),
                                                    order(lib::section_order::refused))) {
            wait();
        }
        owner($).store(self, order(lib::section_order::holder));
        depth($) = 1;
    }

    // wait_for_section: spin, looking at the word, then mark it awaited and
    // sleep; once woken, a thread takes the word marked.
    void wait() {
        for (unsigned mark = 1;; mark = model::woken_mark()) {
            if (spin_for(mark) || word($).exchange(2, order(lib::section_order::take)) == 0)
                return;
            kernel.wait(word, 2);
        }
    }
    // Two looks stand for the spin's few: what matters is that any of them
    // may find the word free.
    bool spin_for(unsigned mark) {
        for (int looks = 0; looks < 2; ++looks) {
            rl::yield(1, $);
            unsigned idle = 0;
            if (word($).load(order(lib::section_order::look)) == 0 &&
                word($).compare_exchange_strong(idle, mark, order(lib::section_order::take),
                                                order(lib::section_order::refused)))
                return true;
        }
        return false;
    }

    void leave(unsigned self, bool flag = false) {
        depth($) = depth($) - 1;
        if (depth($) != 0)
            return;
        owner($).store(0, order(lib::section_order::holder));
        if (alone(flag, self))
            word($).store(0, order(lib::section_order::one_thread));
        else if (word($).exchange(0, order(lib::section_order::pass, model::section_pass)) == 2)
            kernel.wake_one();
    }

    bool held_by(unsigned self) { return owner($).load(order(lib::section_order::holder)) == self; }
};

// Threads that each hold the section twice, nested, around a plain counter.
struct nested_holds : rl::test_suite<nested_holds, 3> {
    section s;
    rl::var<int> counter;
    void before() {
        s.start();
        counter($) = 0;
    }
    void thread(unsigned index) {
        const unsigned self = index + 1;
        s.enter(self);
        counter($) = counter($) + 1;
        s.enter(self);
        counter($) = counter($) + 1;
        s.leave(self);
        RL_ASSERT(s.held_by(self)); // the outer hold remains
        counter($) = counter($) + 1;
        s.leave(self);
    }
    void after() {
        RL_ASSERT(counter($) == 9);
        RL_ASSERT(s.word($).load(rl::mo_relaxed) == 0);
    }
};

// Guards taken while the process has one thread and held as further threads
// start: those threads must wait for the holder's last guard, which the
// holder's nested guards after the start neither block nor release.
struct held_across_thread_start : rl::test_suite<held_across_thread_start, 3> {
    section s;
    rl::atomic<int> started; // the creation of threads 1 and 2 by thread 0
    rl::var<int> counter;
    void before() {
        s.start();
        started($).store(0, rl::mo_relaxed);
        counter($) = 0;
    }
    void thread(unsigned index) {
        const unsigned self = index + 1;
        if (index == 0) {
            { // alone: a guard come and gone, then two held
                s.enter(self, true);
                s.leave(self, true);
                s.enter(self, true);
                s.enter(self, true);
                counter($) = counter($) + 1;
            }
            started($).store(1, rl::mo_release);
            s.enter(self);
            s.leave(self);
            s.leave(self);
            RL_ASSERT(s.held_by(self));
            counter($) = counter($) + 1;
            s.leave(self);
        } else {
            while (started($).load(rl::mo_acquire) == 0)
                model::pause($);
            s.enter(self);
            counter($) = counter($) + 1;
            s.leave(self);
        }
    }
    void after() {
        RL_ASSERT(counter($) == 4);
        RL_ASSERT(s.word($).load(rl::mo_relaxed) == 0);
    }
};

enum lock_state : int { uninitialised, initialising, ready, torn_down };

// The lock state and the guards of lock/lockit.cpp over a section.
struct lock {
    rl::atomic<int> state;
    section s;
    rl::var<int> set_up; // the section's initialisation, a plain write
    rl::var<int> registered;

    void start() {
        state($).store(uninitialised, rl::mo_relaxed);
        set_up($) = 0;
        registered($) = 0;
    }

    // set_up_or_wait: true when the lock is ready to enter.
    bool set_up_or_wait(int seen) {
        if (seen == uninitialised) {
            int expected = uninitialised;
            state($).compare_exchange_strong(expected, initialising, rl::mo_seq_cst);
            seen = expected;
            if (seen == uninitialised) {
                s.start();
                set_up($) = 1;
                registered($) = registered($) + 1;
                state($).store(ready, order(__ATOMIC_RELEASE, model::state_ready));
                return true;
            }
        }
        while ((seen = state($).load(rl::mo_acquire)) == initialising)
            model::pause($); // sleep_for(1)
        return seen == ready;
    }

    // After teardown only a thread that still holds the section enters it again.
    bool may_enter(int seen, unsigned self) {
        return seen == ready || set_up_or_wait(seen) || s.held_by(self);
    }

    // The constructor; true when it entered the section.
    bool construct(unsigned self) {
        const int seen = state($).load(rl::mo_acquire);
        if (may_enter(seen, self)) {
            RL_ASSERT(set_up($) == 1);
            s.enter(self);
            return true;
        }
        return false;
    }

    // The destructor; true when it left the section.
    bool destroy(unsigned self) {
        const int seen = state($).load(rl::mo_acquire);
        RL_ASSERT(seen == ready || seen == torn_down); // never initialising again
        if (seen == ready || (seen == torn_down && s.held_by(self))) {
            s.leave(self);
            return true;
        }
        return false;
    }

    void teardown() {
        // The futex section is deleted by doing nothing: it stays usable.
        (void)state($).exchange(torn_down, rl::mo_seq_cst);
    }
};

// The first guards of the process, on several threads at once: one sets the
// lock up, the others wait for it, and all then hold it in turn.
struct first_guards : rl::test_suite<first_guards, 3> {
    lock l;
    rl::var<int> counter;
    void before() {
        l.start();
        counter($) = 0;
    }
    void thread(unsigned index) {
        const unsigned self = index + 1;
        RL_ASSERT(l.construct(self));
        RL_ASSERT(l.construct(self)); // nested
        counter($) = counter($) + 1;
        RL_ASSERT(l.destroy(self));
        RL_ASSERT(l.destroy(self));
    }
    void after() {
        RL_ASSERT(counter($) == 3);
        RL_ASSERT(l.registered($) == 1);
        RL_ASSERT(l.state($).load(rl::mo_relaxed) == ready);
    }
};

// Teardown of a ready lock while guards come and go: a guard leaves exactly
// when it entered, and one made after teardown holds nothing.
struct guards_and_teardown : rl::test_suite<guards_and_teardown, 3> {
    lock l;
    void before() {
        l.start();
        RL_ASSERT(l.set_up_or_wait(uninitialised));
    }
    void thread(unsigned index) {
        if (index == 2) {
            l.teardown();
            return;
        }
        const unsigned self = index + 1;
        const bool entered = l.construct(self);
        RL_ASSERT(l.destroy(self) == entered);
    }
    void after() {
        RL_ASSERT(l.state($).load(rl::mo_relaxed) == torn_down);
        RL_ASSERT(l.s.word($).load(rl::mo_relaxed) == 0);
    }
};

// A guard that lives across teardown, with a nested guard made after it, while
// another thread waits: the nested guard gives back only its own hold, so the
// waiter enters only once the outer guard has ended.
struct nested_after_teardown : rl::test_suite<nested_after_teardown, 3> {
    lock l;
    rl::atomic<int> outer_alive;
    void before() {
        l.start();
        RL_ASSERT(l.set_up_or_wait(uninitialised));
        outer_alive($).store(0, rl::mo_relaxed);
    }
    void thread(unsigned index) {
        const unsigned self = index + 1;
        if (index == 0) {
            RL_ASSERT(l.construct(self));
            outer_alive($).store(1, rl::mo_relaxed);
            l.teardown();
            const bool nested = l.construct(self);
            RL_ASSERT(nested); // the thread still holds the section
            RL_ASSERT(l.destroy(self));
            outer_alive($).store(0, rl::mo_relaxed);
            RL_ASSERT(l.destroy(self));
        } else if (index == 1) {
            if (l.construct(self)) {
                // Whoever holds the section: the outer guard has ended.
                RL_ASSERT(outer_alive($).load(rl::mo_relaxed) == 0);
                RL_ASSERT(l.destroy(self));
            }
        } else {
            const bool entered = l.construct(self);
            RL_ASSERT(l.destroy(self) == entered);
        }
    }
};

} // namespace

int main() {
    model::outcome all;
    model::run<nested_holds>(all, "nested holds of the section", rl::sched_random, 100000);
    model::run<held_across_thread_start>(all, "guards held as threads start", rl::sched_random,
                                         100000);
    model::run<first_guards>(all, "the first guards", rl::sched_random, 100000);
    model::run<guards_and_teardown>(all, "guards and teardown", rl::sched_random, 100000);
    model::run<nested_after_teardown>(all, "a nested guard after teardown", rl::sched_random,
                                      100000);
    return model::verdict(all);
}
