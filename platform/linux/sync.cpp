// SPDX-License-Identifier: BSL-1.0
#include "../internal/sync.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace ZUBCPRT_NAMESPACE::platform {

constinit thread_local std::uint64_t thread_number = 0;
alignas(8) constinit const std::uint64_t no_holder = 0;

namespace {
// 64 bits: no process makes that many threads, so no number is given twice.
constinit std::uint64_t last_thread_number = 0;
} // namespace

std::uint64_t number_this_thread() noexcept {
    thread_number = __atomic_add_fetch(&last_thread_number, 1, section_order::numbering);
    return thread_number;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) noexcept {
    section->word = 0;
    section->depth = 0;
    section->owner = 0;
}

// Holders and waiters keep using the section afterwards, and it owns nothing.
void DeleteCriticalSection(CRITICAL_SECTION*) noexcept {}

void wait_for_section(CRITICAL_SECTION* section) noexcept {
    // Marking the word awaited before sleeping makes the holder's leave wake a
    // thread; whoever takes it this way keeps the mark, since others may sleep
    // behind it. The kernel sleeps only while the word still reads 2, so a leave
    // between the exchange and the wait is never missed.
    while (__atomic_exchange_n(&section->word, 2, section_order::take) != 0)
        (void)syscall(SYS_futex, &section->word, FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void wake_section_waiter(CRITICAL_SECTION* section) noexcept {
    (void)syscall(SYS_futex, &section->word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void Sleep(unsigned int milliseconds) noexcept {
    timespec left = {static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0) {
    }
}

} // namespace ZUBCPRT_NAMESPACE::platform
