// SPDX-License-Identifier: BSL-1.0
// An example client of ZUBCPRT.dll: a string from the module, an exception that
// the module raises, caught here by its base class, and its message printed.
// Under the project's loader (pel.h) it registers one case; elsewhere its
// DllMain runs the same check.
#include <zubcprt.h>
#if defined(ZUBCPRT_EXAMPLE_UNDER_PELOADER)
#include <pel.h>
#endif

// The C runtime's printf, declared here as its own header would: a client of
// the kit includes none of the toolchain's headers. lib/imports/msvcrt.lib
// lists it.
extern "C" __declspec(dllimport) int __cdecl printf(const char* format, ...);

static bool same_text(const char* text, const char* expected) {
    while (*text != 0 && *text == *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

bool example_works(bool say) {
    const std::string text("abc");
    try {
        text.at(10); // beyond the end: the module raises out_of_range
    } catch (const std::logic_error& e) {
        if (say)
            printf("the module raised: %s\n", e.what());
        return text.size() == 3 && same_text(e.what(), "invalid string position");
    }
    return false;
}

#if defined(ZUBCPRT_EXAMPLE_UNDER_PELOADER)
PEL_CASE(the_example_catches_what_the_module_raises) { PEL_CHECK(example_works(true)); }
#endif

extern "C" int __stdcall DllMain(void*, unsigned long reason, void*) {
    return reason != 1 || example_works(false) ? 1 : 0; // 1: process attach
}
