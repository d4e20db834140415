// SPDX-License-Identifier: BSL-1.0
// Stand-ins for the system: critical sections that check how they are used,
// atomic exchanges, Sleep, the switch for thread notifications, and threads
// that each get their own information block.
#include "harness.h"
#include "image.h"
#include "services.h"
#include "thread.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace pel::kernel32 {

namespace {

// The state of each initialised section lives here, found through the
// section's address; the section's own fields mirror owner and recursion for
// anyone who looks at them in a debugger.
struct section_state {
    critical_section* section;
    unsigned int owner; // thread id, 0 when free
    // 0 exactly when the section is free; otherwise the number of leaves still owed by the owner.
    unsigned int recursion;
    section_state* next;
};

// One lock and one condition for all sections: enough for tests, and it makes
// the checks (who holds what) simple to get right.
pthread_mutex_t sections_lock = PTHREAD_MUTEX_INITIALIZER;
// Shared by the waiters of all sections, so a release must wake all of them, and each must check
// its own section again.
pthread_cond_t section_released = PTHREAD_COND_INITIALIZER;
// Read and changed only under sections_lock, as is each state in the list.
section_state* sections = nullptr;
// Atomic so that contended_entries can read it without the lock.
std::atomic<unsigned int> contended{0};

// The caller must hold sections_lock, and go on holding it while it uses the result.
section_state* find(const critical_section* cs) {
    for (section_state* s = sections; s != nullptr; s = s->next)
        if (s->section == cs)
            return s;
    return nullptr;
}

void mirror(section_state& s) {
    s.section->OwningThread = reinterpret_cast<void*>(static_cast<std::uintptr_t>(s.owner));
    s.section->RecursionCount = static_cast<std::int32_t>(s.recursion);
    // Only tells free (-1) from held (0); waiters and recursion do not show in it.
    s.section->LockCount = s.owner == 0 ? -1 : 0;
}

unsigned int me() { return this_thread().tid; }

} // namespace

// A second initialisation leaves the existing state as it is, owner included, and is only
// reported. The report is made after unlocking, so that sections_lock is not held during it.
void InitializeCriticalSection(critical_section* cs) {
    pthread_mutex_lock(&sections_lock);
    bool again = find(cs) != nullptr;
    if (!again) {
        auto s = new section_state{cs, 0, 0, sections};
        sections = s;
        cs->DebugInfo = s;
        cs->LockSemaphore = nullptr;
        cs->SpinCount = 0;
        mirror(*s);
    }
    pthread_mutex_unlock(&sections_lock);
    if (again)
        report_failure("InitializeCriticalSection of %p, which is already initialised",
                       static_cast<void*>(cs));
}

void EnterCriticalSection(critical_section* cs) {
    pthread_mutex_lock(&sections_lock);
    section_state* s = find(cs);
    if (s == nullptr) {
        // abort_case does not return, so the lock has to be released first, or the next call on
        // any section would block for good.
        pthread_mutex_unlock(&sections_lock);
        abort_case("EnterCriticalSection of %p, which is not initialised", static_cast<void*>(cs));
    }
    unsigned int tid = me();
    // The owner may enter again without waiting; it then has to leave as many times as it entered.
    if (s->owner == tid) {
        ++s->recursion;
    } else {
        // Counted once per entry that finds the section taken, not once per wake-up.
        if (s->owner != 0)
            contended.fetch_add(1);
        // A loop, because the shared condition also wakes this thread for other sections, and
        // another waiter may take this one first.
        while (s->owner != 0)
            pthread_cond_wait(&section_released, &sections_lock);
        s->owner = tid;
        s->recursion = 1;
    }
    mirror(*s);
    pthread_mutex_unlock(&sections_lock);
}

void LeaveCriticalSection(critical_section* cs) {
    pthread_mutex_lock(&sections_lock);
    section_state* s = find(cs);
    unsigned int tid = me();
    bool held = s != nullptr && s->owner == tid;
    // Entered twice, a section goes from 2 to 1 on the first leave and stays owned; the second
    // leave brings it to 0 and frees it. A thread that is not the owner changes nothing.
    if (held && --s->recursion == 0) {
        s->owner = 0;
        // Waking a single waiter could pick one that waits for another section, and the right one
        // would sleep on.
        pthread_cond_broadcast(&section_released);
    }
    if (held)
        mirror(*s);
    pthread_mutex_unlock(&sections_lock);
    if (!held)
        report_failure("LeaveCriticalSection of %p, which this thread does not hold",
                       static_cast<void*>(cs));
}

void DeleteCriticalSection(critical_section* cs) {
    pthread_mutex_lock(&sections_lock);
    // Walks the links rather than the nodes, so unlinking the first section needs no special case.
    section_state** link = &sections;
    while (*link != nullptr && (*link)->section != cs)
        link = &(*link)->next;
    section_state* s = *link;
    // Noted now, because the state is deleted before the report is made.
    bool held = s != nullptr && s->owner != 0;
    if (s != nullptr) {
        *link = s->next;
        cs->DebugInfo = nullptr;
        delete s;
    }
    pthread_mutex_unlock(&sections_lock);
    if (s == nullptr)
        report_failure("DeleteCriticalSection of %p, which is not initialised",
                       static_cast<void*>(cs));
    else if (held)
        report_failure("DeleteCriticalSection of %p while it is held", static_cast<void*>(cs));
}

// Frees what the thread still owns, whatever the recursion depth, so that waiters can go on
// instead of hanging on an owner that will not leave. There is one report for all of them, worded
// with `when`.
void release_sections_held_by(unsigned int tid, const char* when) {
    pthread_mutex_lock(&sections_lock);
    unsigned int held = 0;
    for (section_state* s = sections; s != nullptr; s = s->next) {
        if (s->owner == tid) {
            ++held;
            s->owner = 0;
            s->recursion = 0;
            mirror(*s);
        }
    }
    if (held != 0)
        pthread_cond_broadcast(&section_released);
    pthread_mutex_unlock(&sections_lock);
    if (held != 0)
        report_failure("%u critical section(s) still held %s", held, when);
}

// Counts sections initialised but not yet deleted, held or not.
unsigned int live_sections() {
    pthread_mutex_lock(&sections_lock);
    unsigned int n = 0;
    for (section_state* s = sections; s != nullptr; s = s->next)
        ++n;
    pthread_mutex_unlock(&sections_lock);
    return n;
}

// A running total that is not reset, so a caller interested in one stretch has to compare two
// readings.
unsigned int contended_entries() { return contended.load(); }

std::int32_t InterlockedExchange(volatile std::int32_t* target, std::int32_t value) {
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

std::int32_t InterlockedCompareExchange(volatile std::int32_t* target, std::int32_t exchange,
                                        std::int32_t comparand) {
    // On failure the builtin stores the value it found in `comparand`, and on success the two were
    // equal, so returning it gives the old value both ways. With 5 in the target and a comparand
    // of 3, nothing is written and 5 comes back.
    __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST,
                                __ATOMIC_SEQ_CST);
    return comparand;
}

// Returns the new value, unlike the exchanges above, which return the old one.
std::int32_t InterlockedIncrement(volatile std::int32_t* target) {
    return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST);
}

std::int32_t InterlockedDecrement(volatile std::int32_t* target) {
    return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST);
}

void Sleep(std::uint32_t milliseconds) {
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns, which keeps the nanoseconds below one second as
    // nanosleep requires.
    timespec t{static_cast<time_t>(milliseconds / 1000),
               static_cast<long>(milliseconds % 1000) * 1000000L};
    // When a signal interrupts the sleep, nanosleep leaves the remaining time in `t`, so the loop
    // sleeps only the rest.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

int DisableThreadLibraryCalls(void* handle) {
    module* m = module_by_base(handle);
    if (m == nullptr) {
        report_failure("DisableThreadLibraryCalls(%p): not a loaded module", handle);
        return 0;
    }
    // A count, so that repeated calls can be seen; notify_threads skips the module as soon as it
    // is not 0.
    ++m->disable_thread_calls;
    return 1;
}

unsigned int thread_library_calls_disabled(const void* handle) {
    module* m = module_by_base(handle);
    return m != nullptr ? m->disable_thread_calls : 0;
}

namespace {

using dll_main = int(PEL_STDCALL*)(void*, std::uint32_t, void*);

} // namespace

// Any address inside the DLL will do, not just its base. A module that is not a DLL, has no entry
// point or is not attached is reported and not called.
void process_detach(const void* address) {
    module* m = module_containing(address);
    if (m == nullptr || !m->is_dll || m->entry == nullptr || !m->attached) {
        report_failure("process detach for %p: not an attached DLL", address);
        return;
    }
    // Before the call: the DLL gets no second detach after the last case.
    m->attached = false;
    if (reinterpret_cast<dll_main>(m->entry)(m->base, pe::dll_process_detach, nullptr) == 0)
        report_failure("the entry point of %s failed process detach", m->name.c_str());
}

namespace {

// What a thread handle points to. The thread may outlive its handle and the handle the thread, so
// whichever lets go last frees the record.
struct thread_record {
    pthread_t thread;
    thread_start start;
    void* parameter;
    std::uint32_t exit_code = 0;
    unsigned int tid = 0;
    // Set once pthread_join has succeeded: the thread must then be neither joined again nor
    // detached.
    bool joined = false;
    std::atomic<int> references{2}; // the handle and the thread itself
};

void drop(thread_record* t) {
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (t->references.fetch_sub(1) == 1)
        delete t;
}

// Fits the thread's start routine to the signature guarded_call takes, storing the result in the
// record because there is no return value to carry it.
void run_start(void* arg) {
    auto t = static_cast<thread_record*>(arg);
    t->exit_code = t->start(t->parameter);
}

// The life of a thread: set up its information block, tell the modules, run the start routine
// under a guard, then undo it in reverse. A routine that does not finish normally still goes
// through the detach steps.
void* thread_main(void* arg) {
    auto t = static_cast<thread_record*>(arg);
    if (!enter_windows_thread())
        std::abort();
    t->tid = this_thread().tid;
    notify_threads(pe::dll_thread_attach);
    guard g{};
    if (guarded_call(g, run_start, t) != 0)
        t->exit_code = 0xC0000005u;
    notify_threads(pe::dll_thread_detach);
    // After the detach notifications, so sections a DLL leaves held there are caught as well, and
    // before leave_windows_thread, while the thread id can still be asked for.
    release_sections_held_by(this_thread().tid, "when the thread ended");
    leave_windows_thread();
    // Gives up the thread's own reference; `t` may be gone after this.
    drop(t);
    return nullptr;
}

struct notification {
    module* m;
    std::uint32_t reason;
};

// The entry point's result is dropped: thread notifications have no way to fail.
void deliver(void* arg) {
    auto n = static_cast<notification*>(arg);
    reinterpret_cast<dll_main>(n->m->entry)(n->m->base, n->reason, nullptr);
}

} // namespace

// Attach goes in load order, dependencies first, and detach the other way round, so a module can
// still use what it depends on. It runs on the thread that starts or ends.
void notify_threads(std::uint32_t reason) {
    const auto& order = modules_in_load_order();
    auto each = [&](module* m) {
        if (!m->is_dll || m->entry == nullptr || !m->attached || m->disable_thread_calls != 0)
            return;
        notification n{m, reason};
        // A fresh guard for each module, and the result is not looked at, so the walk goes on to
        // the next module whatever guarded_call returns.
        guard g{};
        guarded_call(g, deliver, &n);
    };
    if (reason == pe::dll_thread_attach)
        for (module* m : order)
            each(m);
    else
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            each(*it);
}

void* CreateThread(void*, std::uint32_t stack_size, thread_start start, void* parameter,
                   std::uint32_t flags, std::uint32_t* thread_id) {
    constexpr std::uint32_t create_suspended = 4;
    if ((flags & create_suspended) != 0) {
        report_failure("CreateThread: suspended threads are not offered");
        return nullptr;
    }
    auto t = new thread_record;
    t->start = start;
    t->parameter = parameter;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // Small requests are raised to 64 KiB: 4096 becomes 65536. With 0 the system default stays.
    if (stack_size != 0)
        pthread_attr_setstacksize(&attr, stack_size < 65536 ? 65536 : stack_size);
    int error = pthread_create(&t->thread, &attr, thread_main, t);
    pthread_attr_destroy(&attr);
    if (error != 0) {
        // Deleted outright rather than dropped: no thread started, so nobody holds the second
        // reference.
        delete t;
        return nullptr;
    }
    if (thread_id != nullptr)
        *thread_id = 0; // not known before the thread runs; GetCurrentThreadId inside is
    return t;
}

// Waits by joining, so the handle must come from CreateThread. The record stays valid after the
// thread has ended because the handle has its own reference.
std::uint32_t WaitForSingleObject(void* handle, std::uint32_t milliseconds) {
    constexpr std::uint32_t wait_object_0 = 0;
    constexpr std::uint32_t wait_timeout = 0x102;
    constexpr std::uint32_t infinite = 0xFFFFFFFF;
    auto t = static_cast<thread_record*>(handle);
    if (t == nullptr) {
        report_failure("WaitForSingleObject of a null handle");
        return 0xFFFFFFFF;
    }
    if (t->joined)
        return wait_object_0;
    int error;
    if (milliseconds == infinite) {
        error = pthread_join(t->thread, nullptr);
    } else {
        timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_sec += static_cast<time_t>(milliseconds / 1000);
        until.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
        // The deadline is absolute and its nanoseconds must stay below one second: 900 ms added to
        // a clock at .3 s gives 1200000000, which carries over as one second and 200000000.
        if (until.tv_nsec >= 1000000000L) {
            until.tv_sec += 1;
            until.tv_nsec -= 1000000000L;
        }
        error = pthread_timedjoin_np(t->thread, nullptr, &until);
    }
    // `joined` stays false after a timeout, so the same handle can be waited for again.
    if (error == ETIMEDOUT)
        return wait_timeout;
    t->joined = true;
    return wait_object_0;
}

int CloseHandle(void* handle) {
    auto t = static_cast<thread_record*>(handle);
    if (t == nullptr)
        return 0;
    // A thread nobody has joined is detached, so its resources are freed when it ends. It keeps
    // running, and its own reference keeps the record alive until then.
    if (!t->joined)
        pthread_detach(t->thread);
    drop(t);
    return 1;
}

std::uint32_t GetCurrentThreadId() { return me(); }

} // namespace pel::kernel32
