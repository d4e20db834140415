// SPDX-License-Identifier: BSL-1.0
// An example client of ZUBCPRT.dll: a string from the module, an exception that
// the module raises, caught here by its base class. Under the project's loader
// (pel.h) it registers one case; elsewhere its DllMain runs the same check.
#include <zubcprt.h>
#if defined(ZUBCPRT_EXAMPLE_UNDER_PELOADER)
#include <pel.h>
#endif

static bool same_text(const char* text, const char* expected) {
    while (*text != 0 && *text == *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

bool example_works() {
    const std::string text("abc");
    try {
        text.at(10); // beyond the end: the module raises out_of_range
    } catch (const std::logic_error& e) {
        return text.size() == 3 && same_text(e.what(), "invalid string position");
    }
    return false;
}

#if defined(ZUBCPRT_EXAMPLE_UNDER_PELOADER)
PEL_CASE(the_example_catches_what_the_module_raises) { PEL_CHECK(example_works()); }
#endif

extern "C" int __stdcall DllMain(void*, unsigned long reason, void*) {
    return reason != 1 || example_works() ? 1 : 0; // 1: process attach
}
