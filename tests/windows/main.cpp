// The test module's entry point and the threads the cases start.
#include "tests.h"

void run_threads(thread_start start, void* parameter, unsigned int count) {
    void* threads[8];
    for (unsigned int i = 0; i < count; ++i)
        threads[i] = CreateThread(nullptr, 0, start, parameter, 0, nullptr);
    for (unsigned int i = 0; i < count; ++i) {
        PEL_CHECK_EQUAL(WaitForSingleObject(threads[i], infinite), 0);
        CloseHandle(threads[i]);
    }
}

namespace {

// Raises what the library's callers catch when storage runs out.
void raise_bad_alloc() { throw std::bad_alloc(); }

} // namespace

extern "C" int __stdcall DllMain(void*, unsigned long reason, void*) {
    if (reason == 1)
        pel_set_bad_alloc_raiser(raise_bad_alloc);
    return 1;
}
