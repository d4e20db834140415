// SPDX-License-Identifier: BSL-1.0
// What a test module uses of the C runtime (msvcrt.dll) and the system
// (kernel32.dll), declared from the platform's ABI for a module built without
// any SDK or C runtime header: the functions the loader stands in for, under
// their own names. Declarations only, so that it goes beside a library's own
// headers that declare some of the same functions. The C runtime's class
// exception is not here: a class is defined once, and a library that derives
// from it defines it in its own headers.
#ifndef PEL_WINDOWS_H
#define PEL_WINDOWS_H

extern "C" {
__declspec(dllimport) void* memcpy(void* dest, const void* src, unsigned int n);
__declspec(dllimport) void* memmove(void* dest, const void* src, unsigned int n);
__declspec(dllimport) void* memset(void* dest, int c, unsigned int n);
__declspec(dllimport) const void* memchr(const void* s, int c, unsigned int n);
__declspec(dllimport) int memcmp(const void* a, const void* b, unsigned int n);
__declspec(dllimport) unsigned int strlen(const char* s);
__declspec(dllimport) unsigned int wcslen(const unsigned short* s);
__declspec(dllimport) int iswctype(unsigned short c, unsigned short mask);
__declspec(dllimport) void* malloc(unsigned int size);
__declspec(dllimport) void free(void* block);

// The C runtime's FILE: 32 bytes on x86. The standard streams are _iob[0] to
// _iob[2], which __iob_func() returns too.
struct FILE {
    char* ptr;
    int count;
    char* base;
    int flags;
    int file;
    int charbuf;
    int bufsiz;
    char* tmpfname;
};
__declspec(dllimport) extern FILE _iob[];
__declspec(dllimport) FILE* __iob_func();
__declspec(dllimport) int printf(const char* format, ...);
__declspec(dllimport) int fprintf(FILE* stream, const char* format, ...);
__declspec(dllimport) int vprintf(const char* format, __builtin_va_list args);
__declspec(dllimport) int vfprintf(FILE* stream, const char* format, __builtin_va_list args);
__declspec(dllimport) int puts(const char* text);
__declspec(dllimport) int fputs(const char* text, FILE* stream);
__declspec(dllimport) unsigned int fwrite(const void* items, unsigned int size, unsigned int count,
                                          FILE* stream);
__declspec(dllimport) int fflush(FILE* stream);
}

struct CRITICAL_SECTION {
    void* DebugInfo;
    long LockCount;
    long RecursionCount;
    void* OwningThread;
    void* LockSemaphore;
    unsigned long SpinCount;
};

typedef unsigned long(__stdcall* thread_start)(void* parameter);

// What WaitForSingleObject returns when the time ran out, and the time that
// never runs out.
const unsigned long WAIT_TIMEOUT = 0x102;
const unsigned long INFINITE = 0xFFFFFFFF;

extern "C" {
__declspec(dllimport) void __stdcall InitializeCriticalSection(CRITICAL_SECTION* cs);
__declspec(dllimport) void __stdcall EnterCriticalSection(CRITICAL_SECTION* cs);
__declspec(dllimport) void __stdcall LeaveCriticalSection(CRITICAL_SECTION* cs);
__declspec(dllimport) void __stdcall DeleteCriticalSection(CRITICAL_SECTION* cs);
__declspec(dllimport) long __stdcall InterlockedExchange(long volatile* target, long value);
__declspec(dllimport) long __stdcall InterlockedCompareExchange(long volatile* target,
                                                                long exchange, long comparand);
__declspec(dllimport) long __stdcall InterlockedIncrement(long volatile* target);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);
__declspec(dllimport) int __stdcall DisableThreadLibraryCalls(void* module);
__declspec(dllimport) void* __stdcall CreateThread(void* attributes, unsigned long stack_size,
                                                   thread_start start, void* parameter,
                                                   unsigned long flags, unsigned long* thread_id);
__declspec(dllimport) unsigned long __stdcall WaitForSingleObject(void* handle,
                                                                  unsigned long milliseconds);
__declspec(dllimport) int __stdcall CloseHandle(void* handle);
__declspec(dllimport) unsigned long __stdcall GetCurrentThreadId();

// The start of this module's own image, placed by the linker.
extern const unsigned char __ImageBase[];
}

#endif
