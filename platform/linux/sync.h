// SPDX-License-Identifier: BSL-1.0
// The lock's section on Linux, built on a futex, with the atomic operations and
// the sleep beside it (see ../internal/sync.h).
#ifndef ZUBCPRT_PLATFORM_LINUX_SYNC_H
#define ZUBCPRT_PLATFORM_LINUX_SYNC_H

#include "../../base/config.h"
#include "../threads.h"

#include <cstdint>

namespace ZUBCPRT_NAMESPACE::platform {

// The orderings of the section's atomic operations, named for what each
// orders; the model of the lock (tests/model) checks these very values.
namespace section_order {
// Taking the word, by the entry's compare-and-exchange or a waiter's exchange:
// what the previous holder did in the section happens-before what this one does.
constexpr int take = __ATOMIC_ACQUIRE;
// An entry's compare-and-exchange that finds the word taken: the wait that
// follows takes it.
constexpr int refused = __ATOMIC_RELAXED;
// Giving the word back as the holder leaves.
constexpr int pass = __ATOMIC_RELEASE;
// The holder's name: a thread only ever finds its own name there while it holds
// the section, whatever it reads of other threads' names.
constexpr int holder = __ATOMIC_RELAXED;
// A waiter's look at the word, which only tells it whether to try taking it.
constexpr int look = __ATOMIC_RELAXED;
// Numbering the threads: a number need only never be given twice.
constexpr int numbering = __ATOMIC_RELAXED;
// The word taken and given back while the process has one thread: nobody else
// can read it, and creating the next thread orders these writes before
// anything that thread does.
constexpr int one_thread = __ATOMIC_RELAXED;
} // namespace section_order

// A recursive mutex on one futex word: the holder may enter again and leaves
// once per entry. All-zero bytes are an idle section, so a section is usable
// as soon as it exists; setting it up only makes it idle.
//
// Nothing is allocated or registered with the kernel, so retiring a section
// frees nothing and it stays a working mutex for good: a holder at retirement
// leaves it as usual, and the threads waiting for it get through in turn.
// Uncontended, entering is one compare-and-exchange and leaving one exchange,
// both inline; only a thread that must wait, or must wake one, makes a call. A
// waiter looks at the word after growing pauses and sleeps only when those run
// out: holds are short, and one thread taking the section many times in a row
// while the others keep off its cache line outruns any hand-over.
// While the process has one thread, a free word is taken and given back by
// plain reads and writes, which leave every field as the atomic path would: a
// thread created while the section is so held finds it held, and the holder's
// leave, atomic by then, wakes it.
struct section {
    std::uint32_t word; // 0 idle, 1 held, 2 held and perhaps awaited
    unsigned int depth; // the holder's entries, changed by the holder only
    // The holder's thread number, while depth is above 0; 0 otherwise. Eight
    // bytes aligned, so that i386 reads and writes it whole.
    alignas(8) std::uint64_t owner;
};

void set_up_section(section* section) noexcept;
// The futex word owns nothing of the kernel's: nothing to give back.
inline void retire_section(section*) noexcept {}

// The contended paths, out of line: wait until the word could be taken (it is
// then held, marked awaited if the thread marked it or slept), and wake one
// waiter.
void wait_for_section(section* section) noexcept;
void wake_section_waiter(section* section) noexcept;

// The calling thread's number, 0 until its first entry, then one that no other
// thread of the process ever gets: a thread that ends holding a section (a guard
// never destroyed) leaves it held for good, and a later thread must not pass for
// that holder. Thread pointers and kernel thread ids both come back: the C
// library builds new threads on the stacks and control blocks of ended ones,
// and the kernel reuses an ended thread's id. Initial-exec, so that reading it
// is a load from the thread's static block at an offset fixed at load time, and
// never a call.
extern constinit thread_local std::uint64_t thread_number
    __attribute__((tls_model("initial-exec")));
// Gives the calling thread its number, out of line: once per thread.
std::uint64_t number_this_thread() noexcept;

inline std::uint64_t this_thread() noexcept {
    const std::uint64_t number = thread_number;
    return number != 0 ? number : number_this_thread();
}

// Whether the calling thread holds the section; for a retired section too.
inline bool section_held_by_this_thread(const section* section) noexcept {
    // Only this thread names itself holder, and it clears the name before the
    // section can pass on, so a stale reading never says yes wrongly.
    return __atomic_load_n(&section->owner, section_order::holder) == this_thread();
}

// Names the calling thread holder, once this_thread() has given it its number.
// Copied from the number's own place in memory: on i386 an eight-byte atomic
// store goes through the x87 unit, and loading it from two registers' stores
// would stall on the forwarding between them.
inline void name_holder(section* section) noexcept {
    __atomic_store(&section->owner, &thread_number, section_order::holder);
}
// Zero, kept where the compiler cannot see it for the same reason: a constant
// would be stored to the stack in halves on the way to the x87 unit.
extern const std::uint64_t no_holder;
inline void clear_holder(section* section) noexcept {
    // Clang takes the value through a pointer to non-const; nothing writes it.
    __atomic_store(&section->owner, const_cast<std::uint64_t*>(&no_holder), section_order::holder);
}

inline void enter_section(section* section) noexcept {
    const std::uint64_t self = this_thread();
    if (__atomic_load_n(&section->owner, section_order::holder) == self) {
        ++section->depth;
        return;
    }
    // A word held while the process has one thread is held by a thread that
    // ended holding it: wait for it like any other thread would.
    if (single_threaded() && __atomic_load_n(&section->word, section_order::one_thread) == 0) {
        __atomic_store_n(&section->word, 1U, section_order::one_thread);
    } else {
        std::uint32_t idle = 0;
        if (!__atomic_compare_exchange_n(&section->word, &idle, 1, false, section_order::take,
                                         section_order::refused))
            wait_for_section(section);
    }
    name_holder(section);
    section->depth = 1;
}

inline void leave_section(section* section) noexcept {
    if (--section->depth != 0)
        return;
    // Forget the holder before the word passes on, so this thread's stale name
    // can never be read back while another thread holds the section.
    clear_holder(section);
    // With one thread there is nobody to wake, whatever the word says.
    if (single_threaded())
        __atomic_store_n(&section->word, 0U, section_order::one_thread);
    else if (__atomic_exchange_n(&section->word, 0, section_order::pass) == 2)
        wake_section_waiter(section);
}

// The lock state's operations: full barriers, named for it.
inline std::int32_t exchange(volatile std::int32_t* target, std::int32_t value) noexcept {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline std::int32_t compare_exchange(volatile std::int32_t* target, std::int32_t value,
                                     std::int32_t comparand) noexcept {
    __atomic_compare_exchange_n(target, &comparand, value, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

void sleep_for(unsigned int milliseconds) noexcept;

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
