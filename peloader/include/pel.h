// SPDX-License-Identifier: BSL-1.0
// The loader's services for a test module: named cases, checks, and the
// counters and switches of the loader's stand-ins. Written for a module built
// without any C runtime or standard header.
//
//   PEL_CASE(copies_share_storage) { PEL_CHECK(...); }
//   PEL_CASE_FAILS(unbalanced_leave, "which this thread does not hold") { ... }
//
// A case passes when it reports no failure. A case declared with
// PEL_CASE_FAILS passes only when one of its failures contains the text given.
// Cases run in the order the linker lays them out: by object file, then by
// declaration.
#ifndef PEL_H
#define PEL_H

#include "pel_case.h"

extern "C" {
__declspec(dllimport) int pel_check(int ok, const char* text, const char* file, int line);
__declspec(dllimport) int pel_check_equal(unsigned int actual, unsigned int expected,
                                          const char* text, const char* file, int line);
__declspec(dllimport) int pel_check_text(const char* actual, const char* expected, const char* text,
                                         const char* file, int line);
// Ends the case as failed; what a module's __std_terminate should call.
__declspec(dllimport) __declspec(noreturn) void pel_terminate();

// Blocks from the C runtime's operator new and new[] not yet given back, and
// the number of calls to them so far.
__declspec(dllimport) unsigned int pel_live_blocks();
__declspec(dllimport) unsigned int pel_allocations();
__declspec(dllimport) unsigned int pel_live_malloc_blocks();
// From the k-th call of operator new (or new[]) on, counting from 1 at this
// call, every call fails; 0 switches failing off. A failing call calls the
// raiser, which must raise the module's bad_alloc, as the C runtime's operator
// new does with a new handler installed; without a raiser the case ends as
// failed. With pel_fail_allocations_with_null(1) a failing call returns null
// instead, as the C runtime's does without a new handler. A request that cannot
// be met (too large, or the loader's own memory exhausted) fails the same way.
// Failing, and returning null, are switched off again at the end of every case.
__declspec(dllimport) void pel_fail_allocations_from(unsigned int k);
__declspec(dllimport) void pel_set_bad_alloc_raiser(void (*raise)());
__declspec(dllimport) void pel_fail_allocations_with_null(int on);
// Only the next call of operator new fails; pel_fail_allocations_from cancels it.
__declspec(dllimport) void pel_fail_next_allocation();

// EnterCriticalSection calls that found the section held by another thread.
__declspec(dllimport) unsigned int pel_contended_entries();
// How often the module at `module` called DisableThreadLibraryCalls.
__declspec(dllimport) unsigned int pel_thread_library_calls_disabled(const void* module);
// Process detach for the DLL whose image holds `address`, at once instead of
// after the last case; that DLL gets no second one. For a module of its own:
// the cases after this one meet a DLL that has run its unload work.
__declspec(dllimport) void pel_process_detach(const void* address);

// What the stand-ins for the C runtime's printf, fprintf, vprintf, vfprintf,
// puts, fputs, fwrite and fflush write goes to the loader's standard output
// and standard error. pel_capture_output(1) empties the two texts below and
// starts keeping instead: what is written to either stream, in order, and one
// line for each call the stand-ins refuse (a format they do not take, a stream
// other than those two), which otherwise fails the case. pel_capture_output(0)
// stops keeping, as does the end of every case; the texts stay until the next
// start. A text returned is valid until the next output or start.
__declspec(dllimport) void pel_capture_output(int on);
__declspec(dllimport) const char* pel_captured_output();
__declspec(dllimport) const char* pel_output_complaints();
}

#pragma section(".pelcase$m", read)

#define PEL_CASE_ENTRY(name, expected)                                                             \
    static void pel_case_##name();                                                                 \
    __declspec(allocate(".pelcase$m")) extern const pel_case pel_entry_##name = {                  \
        #name, pel_case_##name, expected};                                                         \
    static void pel_case_##name()

#define PEL_CASE(name) PEL_CASE_ENTRY(name, 0)
#define PEL_CASE_FAILS(name, expected) PEL_CASE_ENTRY(name, expected)

#define PEL_CHECK(condition) pel_check((condition) ? 1 : 0, #condition, __FILE__, __LINE__)
#define PEL_CHECK_EQUAL(actual, expected)                                                          \
    pel_check_equal((unsigned int)(actual), (unsigned int)(expected), #actual " == " #expected,    \
                    __FILE__, __LINE__)
#define PEL_CHECK_TEXT(actual, expected)                                                           \
    pel_check_text((actual), (expected), #actual " == " #expected, __FILE__, __LINE__)

#endif
