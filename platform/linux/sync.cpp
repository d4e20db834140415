// SPDX-License-Identifier: BSL-1.0
#include "../internal/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace ZUBCPRT_NAMESPACE::platform {

constinit thread_local std::uint64_t thread_number = 0;
alignas(8) constinit const std::uint64_t no_holder = 0;

alignas(8) constinit const std::uint64_t first_number = 1;
constinit void* sole_numbered_thread = nullptr;

namespace {
// 64 bits: no process makes that many threads, so no number is given twice.
constinit std::uint64_t last_thread_number = 0;
// What sole_numbered_thread holds from the second number on: no thread's
// pointer, which is aligned.
void* const several = reinterpret_cast<void*>(1);
} // namespace

void number_this_thread() noexcept {
    thread_number = __atomic_add_fetch(&last_thread_number, 1, section_order::numbering);
    // The first thread's pointer only where no later number has closed the
    // path already; a later number closes it, once: the word may share a cache
    // line with what every guard reads, and a store from each new thread made
    // the benchmark's contended cells three times slower.
    if (thread_number == first_number) {
        void* none = nullptr;
        (void)__atomic_compare_exchange_n(&sole_numbered_thread, &none, __builtin_thread_pointer(),
                                          false, section_order::numbered, section_order::numbered);
    } else if (__atomic_load_n(&sole_numbered_thread, section_order::numbered) != several) {
        __atomic_store_n(&sole_numbered_thread, several, section_order::numbered);
    }
}

void set_up_section(section* section) noexcept {
    section->word = 0;
    section->depth = 0;
    section->owner = 0;
}

namespace {

// A look at the word takes its cache line from the holder, whose next entry or
// leave then waits for it. So a waiter looks first after 32 pauses (a pause
// takes some nanoseconds to some tens, as processors differ), long enough for
// the holder to enter and leave many times, then after twice as many each
// time, up to 256: about 500 pauses in all, still less than a sleep and a wake
// cost. A little at random on top, so that waiters spread their looks out.
constexpr unsigned first_look = 32;
constexpr unsigned last_look = 256;

// A sleeper's longest sleep before it looks at the word again, were it never
// woken: long beside any wake, short beside a hang.
constexpr long sleep_bound_ns = 10L * 1000 * 1000;

inline void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    // An instruction barrier: "yield" does nothing on most cores, this takes
    // some tens of cycles.
    __asm__ __volatile__("isb" ::: "memory");
#endif
}

// Spins, looking at the word; true once this thread has taken it, as mark.
bool spin_for(section* section, std::uint32_t mark) noexcept {
    // Any seed will do but 0, which a xorshift keeps; thread numbers start at 1.
    auto jitter = static_cast<std::uint32_t>(this_thread()) * 0x9E3779B9U;
    for (unsigned pauses = first_look; pauses <= last_look; pauses *= 2) {
        jitter ^= jitter << 13;
        jitter ^= jitter >> 17;
        jitter ^= jitter << 5;
        for (unsigned n = pauses + (jitter & (pauses - 1)); n != 0; --n)
            pause();
        std::uint32_t idle = 0;
        if (__atomic_load_n(&section->word, section_order::look) == 0 &&
            __atomic_compare_exchange_n(&section->word, &idle, mark, false, section_order::take,
                                        section_order::refused))
            return true;
    }
    return false;
}

} // namespace

void wait_for_section(section* section) noexcept {
    // Marking the word awaited before sleeping makes the holder's leave wake a
    // thread; the kernel sleeps only while the word still reads 2, so a leave
    // between the exchange and the wait is never missed. Until it has slept, a
    // thread takes a free word as any entry does. A woken thread takes it
    // marked, as it may have been woken for others who sleep behind it: their
    // mark was used up by the leave that woke it.
    for (std::uint32_t mark = 1;; mark = 2) {
        if (spin_for(section, mark) ||
            __atomic_exchange_n(&section->word, 2, section_order::take) == 0)
            return;
        // Bounded: a plain leave on a thread that wrongly believed itself alone
        // (see sync.h) wakes nobody, and this thread then looks again.
        // The system call's own layout, two longs, whatever the C library's
        // timespec is.
        const struct { long seconds, nanoseconds; } bound = {0, sleep_bound_ns};
        (void)syscall(SYS_futex, &section->word, FUTEX_WAIT_PRIVATE, 2, &bound, nullptr, 0);
    }
}

void wake_section_waiter(section* section) noexcept {
    (void)syscall(SYS_futex, &section->word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void sleep_for(unsigned int milliseconds) noexcept {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

} // namespace ZUBCPRT_NAMESPACE::platform
