// SPDX-License-Identifier: BSL-1.0
// A client of the installed kit: a string's members, a free operator, the
// classification pointer and a plain C function, all from ZUBCPRT.dll; and an
// exception raised inside the module, caught here by its base classes.
#include <zubcprt.h>

namespace {

bool text_of(const std::exception& e, const char* expected) {
    const char* text = e.what();
    while (*text != 0 && *text == *expected) {
        ++text;
        ++expected;
    }
    return *text == *expected;
}

// at() beyond the end raises out_of_range from the module's _Xran.
bool catches_what_the_module_raises() {
    const std::string text("abc");
    try {
        text.at(10);
    } catch (const std::logic_error& e) {
        return text_of(e, "invalid string position");
    }
    return false;
}

// The module's _Doraise raises a copy as its own class; the client's handler for
// the platform's exception catches it.
bool catches_by_the_platform_base() {
    try {
        const std::string message("too high");
        throw std::overflow_error(message);
    } catch (const std::exception& e) {
        return text_of(e, "too high");
    }
}

} // namespace

bool client_works() {
    std::string text("abc");
    const bool same = text == "abc" && text.find('z') == std::string::npos;
    return same && std::_pctype[0x61] != 0 && std::iswalpha('a') != 0 &&
           catches_what_the_module_raises() && catches_by_the_platform_base();
}

extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return client_works() ? 1 : 0; }
