// SPDX-License-Identifier: BSL-1.0
// The functions that module code calls through its imports, by the module
// they stand in for. Each keeps the platform's calling convention; all of
// them may be entered with the 4-byte stack alignment of that platform.
#ifndef PELOADER_SERVICES_H
#define PELOADER_SERVICES_H

#include <cstdarg>
#include <cstdint>

#define PEL_STDCALL __attribute__((stdcall))
#define PEL_THISCALL __attribute__((thiscall))

namespace pel {
namespace eh {
struct throw_info;
}

namespace msvcrt {

void* operator_new(unsigned int size);
void operator_delete(void* block);
void* operator_new_array(unsigned int size);
void operator_delete_array(void* block);
void* malloc(unsigned int size);
void free(void* block);

void* memcpy(void* dest, const void* src, unsigned int n);
void* memmove(void* dest, const void* src, unsigned int n);
void* memset(void* dest, int c, unsigned int n);
const void* memchr(const void* s, int c, unsigned int n);
int memcmp(const void* a, const void* b, unsigned int n);
unsigned int strlen(const char* s);
unsigned int wcslen(const unsigned short* s);
int iswctype(unsigned short c, unsigned short mask);
int purecall();

// The C runtime's exception: { vptr, what, do_free }.
struct exception_object {
    const void* const* vptr;
    const char* what;
    int do_free;
};
exception_object* PEL_THISCALL exception_construct(exception_object* self, const char* const* what);
exception_object* PEL_THISCALL exception_copy(exception_object* self,
                                              const exception_object* other);
void PEL_THISCALL exception_destroy(exception_object* self);
exception_object* PEL_THISCALL exception_assign(exception_object* self,
                                                const exception_object* other);
const char* PEL_THISCALL exception_what(const exception_object* self);
extern const void* const* const exception_vftable;

// Output to the standard streams (output.cpp). The C runtime's FILE is 32
// bytes on x86; a client only takes the address of the streams in _iob (stdin,
// stdout, stderr), directly or through __iob_func.
struct file_object {
    unsigned char opaque[32];
};
extern file_object standard_streams[3];
file_object* iob_func();
int print(const char* format, ...);
int print_to(file_object* stream, const char* format, ...);
int print_list(const char* format, va_list args);
int print_list_to(file_object* stream, const char* format, va_list args);
int put_line(const char* text);
int put_text(const char* text, file_object* stream);
unsigned int write_items(const void* items, unsigned int size, unsigned int count,
                         file_object* stream);
int flush(file_object* stream);

// Test services.
void capture_output(int on);
const char* captured_output();
const char* output_complaints();
unsigned int live_blocks();
unsigned int allocations();
unsigned int live_malloc_blocks();
void fail_allocations_from(unsigned int k);
void set_bad_alloc_raiser(void (*raise)());
void fail_allocations_with_null(int on);
void fail_next_allocation();

} // namespace msvcrt

namespace kernel32 {

struct critical_section {
    void* DebugInfo;
    std::int32_t LockCount;
    std::int32_t RecursionCount;
    void* OwningThread;
    void* LockSemaphore;
    std::uint32_t SpinCount;
};
static_assert(sizeof(critical_section) == 24, "CRITICAL_SECTION is 24 bytes on Win32");

void PEL_STDCALL InitializeCriticalSection(critical_section* cs);
void PEL_STDCALL EnterCriticalSection(critical_section* cs);
void PEL_STDCALL LeaveCriticalSection(critical_section* cs);
void PEL_STDCALL DeleteCriticalSection(critical_section* cs);
std::int32_t PEL_STDCALL InterlockedExchange(volatile std::int32_t* target, std::int32_t value);
std::int32_t PEL_STDCALL InterlockedCompareExchange(volatile std::int32_t* target,
                                                    std::int32_t exchange, std::int32_t comparand);
std::int32_t PEL_STDCALL InterlockedIncrement(volatile std::int32_t* target);
std::int32_t PEL_STDCALL InterlockedDecrement(volatile std::int32_t* target);
void PEL_STDCALL Sleep(std::uint32_t milliseconds);
int PEL_STDCALL DisableThreadLibraryCalls(void* module);

using thread_start = std::uint32_t(PEL_STDCALL*)(void*);
void* PEL_STDCALL CreateThread(void* attributes, std::uint32_t stack_size, thread_start start,
                               void* parameter, std::uint32_t flags, std::uint32_t* thread_id);
std::uint32_t PEL_STDCALL WaitForSingleObject(void* handle, std::uint32_t milliseconds);
int PEL_STDCALL CloseHandle(void* handle);
std::uint32_t PEL_STDCALL GetCurrentThreadId();

// Test services.
unsigned int contended_entries();
unsigned int thread_library_calls_disabled(const void* module);
void process_detach(const void* address);

// Checks run by the harness: sections the thread still holds are reported and
// released; sections never deleted are counted.
void release_sections_held_by(unsigned int tid, const char* when);
unsigned int live_sections();

// Thread notifications for a thread the loader starts.
void notify_threads(std::uint32_t reason);

} // namespace kernel32

namespace harness {

int check(int ok, const char* text, const char* file, int line);
int check_equal(std::uint32_t actual, std::uint32_t expected, const char* text, const char* file,
                int line);
int check_text(const char* actual, const char* expected, const char* text, const char* file,
               int line);
[[noreturn]] void terminate();

} // namespace harness

} // namespace pel

#endif
