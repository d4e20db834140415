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
// The plain path's look at which thread alone has a number: a number handed
// out on another thread only turns the path off, and creating a thread orders
// everything before it.
constexpr int numbered = __ATOMIC_RELAXED;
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
//
// The C library's word for "one thread" can be wrong: threads that another
// link-map namespace's C library starts (dlmopen) leave it at one. So the plain
// path is also kept to the one thread the lock has numbered while it is the
// only one: the second thread's first entry turns it off for good. What a wrong word
// still allows is the moment of that first entry, which may meet the first
// thread's plain entry or leave; a waiter's sleep is bounded, so that even a
// plain leave that missed it only delays it.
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
// and the kernel reuses an ended thread's id. Not initial-exec: that would
// make the library need room in the static TLS block, which a plugin host may
// have used up before it loads the library. The build reaches it through a TLS
// descriptor (CMakeLists.txt): a call that returns the offset in the static
// block while the number is there.
extern constinit thread_local std::uint64_t thread_number;
// Gives the calling thread its number, out of line: once per thread.
void number_this_thread() noexcept;

// The calling thread's number, in its place: one descriptor call for both the
// comparison with the holder's name and the copy that names it.
inline const std::uint64_t* this_thread_number() noexcept {
    const std::uint64_t* number = &thread_number;
    // Held in a register: GCC would otherwise call the descriptor again at
    // every use of the address.
    __asm__("" : "+r"(number));
    if (__builtin_expect(*number == 0, false))
        number_this_thread();
    return number;
}
inline std::uint64_t this_thread() noexcept { return *this_thread_number(); }

// The thread pointer of the thread numbered 1 while no other thread has a
// number; null before, and a value no thread pointer has from the second
// number on. And that first number, in memory for name_holder.
extern constinit void* sole_numbered_thread;
extern const std::uint64_t first_number;

// The plain path's test: the C library says the process has one thread, and
// the calling thread is the only one the lock has numbered. Told by the thread
// pointer, a register, where the thread's number would take the descriptor's
// call. Only a thread built on that thread's stack and control block after it
// ended has the same pointer: with the C library's word right it cannot run
// (the process would have had a second thread), and with the word wrong it
// stands for the first thread until another thread enters.
inline bool sole_thread() noexcept {
    return single_threaded() && __atomic_load_n(&sole_numbered_thread, section_order::numbered) ==
                                    __builtin_thread_pointer();
}

// Whether the calling thread holds the section; for a retired section too.
inline bool section_held_by_this_thread(const section* section) noexcept {
    // Only this thread names itself holder, and it clears the name before the
    // section can pass on, so a stale reading never says yes wrongly.
    return __atomic_load_n(&section->owner, section_order::holder) == this_thread();
}

// Names the calling thread holder, given its number's place. Copied from
// there: on i386 an eight-byte atomic store goes through the x87 unit, and
// loading it from two registers' stores would stall on the forwarding between
// them.
inline void name_holder(section* section, const std::uint64_t* self) noexcept {
    __atomic_store(&section->owner, const_cast<std::uint64_t*>(self), section_order::holder);
}
// Zero, kept where the compiler cannot see it for the same reason: a constant
// would be stored to the stack in halves on the way to the x87 unit.
extern const std::uint64_t no_holder;
inline void clear_holder(section* section) noexcept {
    // Clang takes the value through a pointer to non-const; nothing writes it.
    __atomic_store(&section->owner, const_cast<std::uint64_t*>(&no_holder), section_order::holder);
}

inline void enter_section(section* section) noexcept {
    // The first thread alone: only it has ever held the section, so it holds it
    // or nobody does.
    if (sole_thread()) {
        if (__atomic_load_n(&section->owner, section_order::holder) == 1) {
            ++section->depth;
            return;
        }
        if (__atomic_load_n(&section->word, section_order::one_thread) == 0) {
            __atomic_store_n(&section->word, 1U, section_order::one_thread);
            name_holder(section, &first_number);
            section->depth = 1;
            return;
        }
    }
    const std::uint64_t* const self = this_thread_number();
    if (__atomic_load_n(&section->owner, section_order::holder) == *self) {
        ++section->depth;
        return;
    }
    // A word held while the process has one thread is held by a thread that
    // ended holding it: wait for it like any other thread would.
    if (sole_thread() && __atomic_load_n(&section->word, section_order::one_thread) == 0) {
        __atomic_store_n(&section->word, 1U, section_order::one_thread);
    } else {
        std::uint32_t idle = 0;
        if (!__atomic_compare_exchange_n(&section->word, &idle, 1, false, section_order::take,
                                         section_order::refused))
            wait_for_section(section);
    }
    name_holder(section, self);
    section->depth = 1;
}

inline void leave_section(section* section) noexcept {
    if (--section->depth != 0)
        return;
    // Forget the holder before the word passes on, so this thread's stale name
    // can never be read back while another thread holds the section.
    clear_holder(section);
    // With one thread there is nobody to wake, whatever the word says.
    if (sole_thread())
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
