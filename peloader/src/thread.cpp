// SPDX-License-Identifier: BSL-1.0
#include "thread.h"

#include "eh.h"
#include "harness.h"
#include "image.h"

#include <asm/ldt.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
int pel_guarded_call(pel::guard* g, void (*fn)(void*), void* arg);
[[noreturn]] void pel_guard_resume(pel::guard* g);
}

namespace pel {

namespace {

// Holds the calling thread's own state, so a reference taken from this_thread() must not be handed
// to another thread or kept past this one's end.
thread_local thread_state current;

// Every thread uses the same descriptor slot, each with its own base: the
// slots are per thread, so one selector serves them all.
int fs_entry = -1;
pthread_mutex_t fs_entry_lock = PTHREAD_MUTEX_INITIALIZER;

// The fields of the thread information block that module code may read.
enum tib_offset : unsigned int {
    tib_exception_list = PEL_TIB_EXCEPTION_LIST,
    tib_stack_base = 0x04,
    tib_stack_limit = 0x08,
    tib_self = 0x18,
    tib_process_id = 0x20,
    tib_thread_id = 0x24,
};
constexpr unsigned int tib_size = 0x1000;

void put(unsigned char* tib, unsigned int offset, std::uint32_t value) {
    std::memcpy(tib + offset, &value, sizeof value);
}

// Keeps the whole address only where pointers are 32 bits wide, as the i386 register code below
// requires.
std::uint32_t address_value(const void* p) {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p));
}

} // namespace

thread_state& this_thread() { return current; }

bool enter_windows_thread() {
    thread_state& t = current;
    t.tid = static_cast<unsigned int>(syscall(SYS_gettid));
    // Zeroed, so module code that reads a field not filled in below finds 0.
    t.tib = static_cast<unsigned char*>(std::calloc(1, tib_size));
    pthread_attr_t attr;
    void* stack_low = nullptr;
    std::size_t stack_size = 0;
    // If the attributes can't be read, both bounds stay null. Otherwise, since the stack grows
    // down, the block's base is the high end: 0x800000 bytes from 0xf7000000 give limit 0xf7000000
    // and base 0xf7800000.
    if (pthread_getattr_np(pthread_self(), &attr) == 0) {
        pthread_attr_getstack(&attr, &stack_low, &stack_size);
        pthread_attr_destroy(&attr);
    }
    t.stack_low = static_cast<unsigned char*>(stack_low);
    t.stack_high = t.stack_low + stack_size;
    // An empty chain ends in -1, not null.
    put(t.tib, tib_exception_list, address_value(chain_end));
    put(t.tib, tib_stack_base, address_value(t.stack_high));
    put(t.tib, tib_stack_limit, address_value(t.stack_low));
    put(t.tib, tib_self, address_value(t.tib));
    put(t.tib, tib_process_id, static_cast<std::uint32_t>(getpid()));
    put(t.tib, tib_thread_id, t.tid);

    user_desc desc{};
    // Held from reading the slot number until it is stored back: two first threads that both read
    // -1 could otherwise settle on different slots.
    pthread_mutex_lock(&fs_entry_lock);
    // The first time this is -1, which asks the kernel to pick a free slot and write its number
    // back into desc.
    desc.entry_number = static_cast<unsigned int>(fs_entry);
    desc.base_addr = address_value(t.tib);
    // The limit is the last valid offset, counted in bytes: 0xfff for a block of 0x1000.
    desc.limit = tib_size - 1;
    desc.seg_32bit = 1;
    desc.useable = 1;
    bool ok = syscall(SYS_set_thread_area, &desc) == 0;
    if (ok)
        fs_entry = static_cast<int>(desc.entry_number);
    pthread_mutex_unlock(&fs_entry_lock);
    if (!ok) {
        std::perror("peloader: set_thread_area");
        return false;
    }
    // The index sits above the table bit, 0 for the global table, and two bits of privilege level,
    // 3 for user code: entry 12 gives 0x63.
    auto selector = static_cast<unsigned short>((desc.entry_number << 3) | 3);
    // Loaded only after the descriptor is set, because the processor copies the base at this
    // moment.
    asm volatile("movw %0, %%fs" : : "r"(selector) : "memory");

    // Crashes report through the guard even when the stack itself overflowed.
    stack_t alt{};
    alt.ss_size = 64 * 1024;
    t.altstack = std::malloc(alt.ss_size);
    alt.ss_sp = t.altstack;
    sigaltstack(&alt, nullptr);
    return true;
}

void leave_windows_thread() {
    thread_state& t = current;
    stack_t alt{};
    alt.ss_flags = SS_DISABLE;
    // Withdrawn before the memory is freed, or a later signal would run on a freed stack.
    sigaltstack(&alt, nullptr);
    std::free(t.altstack);
    // The block stays allocated: a selector that still names it must never
    // point at memory reused for something else.
}

registration* chain_head() {
    registration* head;
    // The c modifier prints the offset as a bare number, so it becomes a displacement from FS.
    // Valid only after enter_windows_thread().
    asm volatile("movl %%fs:%c1, %0" : "=r"(head) : "i"(tib_exception_list));
    return head;
}

void set_chain_head(registration* head) {
    // The memory clobber makes the compiler finish writing a node's fields before the node becomes
    // reachable through FS.
    asm volatile("movl %0, %%fs:%c1" : : "r"(head), "i"(tib_exception_list) : "memory");
}

int guarded_call(guard& g, void (*fn)(void*), void* arg) {
    thread_state& t = current;
    g.node.handler = reinterpret_cast<void*>(&eh::guard_handler);
    // Guards nest: the outer one is put back whether fn returned or this guard was resumed, so a
    // later fault goes to the right one.
    g.outer = t.current_guard;
    t.current_guard = &g;
    int resumed = pel_guarded_call(&g, fn, arg);
    t.current_guard = g.outer;
    return resumed;
}

void resume_guard(guard& g) {
    // Done before the jump, which never returns here and discards the stack frames below
    // saved_esp.
    eh::abandon_catches(g.saved_esp, false);
    pel_guard_resume(&g);
}

namespace {

const char* signal_name(int sig) {
    switch (sig) {
    case SIGSEGV:
    case SIGBUS:
        return "access violation";
    case SIGILL:
        return "illegal instruction";
    case SIGFPE:
        return "arithmetic fault";
    default:
        return "fault";
    }
}

// An address inside a module also gets its offset from the base, which stays the same wherever the
// module is loaded: 0x10001234 in one based at 0x10000000 ends in +0x1234.
void where(char* out, std::size_t size, const void* address) {
    if (module* m = module_containing(address))
        std::snprintf(
            out, size, "%p (%s+0x%x)", address, m->name.c_str(),
            static_cast<unsigned int>(static_cast<const unsigned char*>(address) - m->base));
    else
        std::snprintf(out, size, "%p", address);
}

void on_fault(int sig, siginfo_t* info, void* context) {
    auto uc = static_cast<ucontext_t*>(context);
    auto eip = reinterpret_cast<void*>(uc->uc_mcontext.gregs[REG_EIP]);
    char at[128];
    char addr[128];
    where(at, sizeof at, eip);
    where(addr, sizeof addr, info->si_addr);
    char message[320];
    if (sig == SIGSEGV || sig == SIGBUS) {
        // Bit 1 of the page fault's error code is set for a write: 6 reads as writing, 4 as
        // reading.
        bool write = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
        std::snprintf(message, sizeof message, "%s at %s %s %s", signal_name(sig), at,
                      write ? "writing" : "reading", addr);
    } else {
        std::snprintf(message, sizeof message, "%s at %s", signal_name(sig), at);
    }
    guard* g = current.current_guard;
    if (g == nullptr) {
        std::fprintf(stderr, "peloader: %s outside any case\n", message);
        // Ends at once, without running exit handlers or destructors on state the fault may have
        // damaged.
        _exit(3);
    }
    // Reported first, since resuming abandons this frame and the message in it.
    report_failure("%s", message);
    resume_guard(*g);
}

} // namespace

void install_fault_handlers() {
    struct sigaction action {};
    action.sa_sigaction = on_fault;
    // Resuming a guard leaves the handler by a jump, so the signal must not
    // stay blocked.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    // No other signal is blocked either, as the jump out would never restore the mask.
    sigemptyset(&action.sa_mask);
    for (int sig : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        sigaction(sig, &action, nullptr);
}

} // namespace pel
