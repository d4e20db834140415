// SPDX-License-Identifier: BSL-1.0
// The test module's entry point and the threads the cases start.
#include "tests.h"

// Starts every thread before waiting for any, so they can contend; count must not exceed 8. All
// have ended on return, so parameter may point to the caller's locals.
void run_threads(thread_start start, void* parameter, unsigned int count) {
    void* threads[8];
    for (unsigned int i = 0; i < count; ++i)
        threads[i] = CreateThread(nullptr, 0, start, parameter, 0, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        PEL_CHECK_EQUAL(WaitForSingleObject(threads[i], INFINITE), 0);
        CloseHandle(threads[i]);
    }
}

const char* row_text(unsigned int row, const char* text) {
    // Each call overwrites the text returned before.
    static char buffer[200];
    char digits[10];
    unsigned int n = 0;
    // Digits come lowest first, 42 as 2 then 4, and are reversed below; row 0 still gives one.
    do {
        digits[n++] = static_cast<char>('0' + row % 10);
        row /= 10;
    } while (row != 0);
    unsigned int at = 0;
    for (const char* p = "row "; *p != 0; ++p)
        buffer[at++] = *p;
    while (n != 0)
        buffer[at++] = digits[--n];
    buffer[at++] = ':';
    buffer[at++] = ' ';
    // Long text is cut, leaving room for the terminator.
    for (; *text != 0 && at + 1 < sizeof buffer; ++text)
        buffer[at++] = *text;
    buffer[at] = 0;
    return buffer;
}

void raise_bad_alloc() { throw std::bad_alloc(); }

extern "C" int __stdcall DllMain(void*, unsigned long reason, void*) {
    // Reason 1 is process attach.
    if (reason == 1)
        pel_set_bad_alloc_raiser(raise_bad_alloc);
    return 1;
}
