// SPDX-License-Identifier: BSL-1.0
// Per-thread state: the thread information block that FS points at, the guards
// that end a case when something goes wrong, and the exceptions being handled.
#ifndef PELOADER_THREAD_H
#define PELOADER_THREAD_H

#include "layout.h"

#include <cstddef>

namespace pel {

namespace eh {
struct throw_info;
}
struct registration;

// A node of the exception registration chain that starts at FS:[0].
struct registration {
    registration* next;
    void* handler;
};
registration* const chain_end = reinterpret_cast<registration*>(-1);

// Runs a function so that an uncaught exception, a crash or a stand-in that
// ends the case comes back here instead of ending the process. The layout is
// shared with the assembly helpers (layout.h): the node first, the saved
// stack next.
struct guard {
    registration node;
    void* saved_esp;
    guard* outer;
};
static_assert(offsetof(guard, node) + offsetof(registration, next) == PEL_GUARD_NEXT);
static_assert(offsetof(guard, saved_esp) == PEL_GUARD_SAVED_ESP);

// An exception whose catch block is running: `mark` is a stack address inside
// the loader's frame that called the catch block, `frame` and `block` the
// registration and try block of the function the catch belongs to, and
// `frame_esp` the stack pointer that function's frame held before its catch
// block replaced it with its own.
struct catch_record {
    void* object;
    const eh::throw_info* info;
    void* mark;
    registration* frame;
    const void* block;
    unsigned int frame_esp;
};

struct thread_state {
    unsigned char* tib = nullptr;
    unsigned int tid = 0;
    unsigned char* stack_low = nullptr;
    unsigned char* stack_high = nullptr;
    guard* current_guard = nullptr;
    static constexpr unsigned int max_catches = 64;
    catch_record catches[max_catches];
    unsigned int catch_count = 0;
    void* altstack = nullptr;
};

thread_state& this_thread();

// Gives the calling thread its own information block and points FS at it.
bool enter_windows_thread();
void leave_windows_thread();

registration* chain_head();
void set_chain_head(registration* head);

// 0 when fn returned, 1 when the guard was resumed.
int guarded_call(guard& g, void (*fn)(void*), void* arg);
[[noreturn]] void resume_guard(guard& g);

// Crashes in module code are reported against the running case.
void install_fault_handlers();

} // namespace pel

extern "C" {
void* pel_call_funclet(const void* funclet, void* frame);
[[noreturn]] void pel_jump_to(const void* target, void* frame, void* esp);
}

#endif
