// A client of the installed kit: a string's members, a free operator, the
// classification pointer and a plain C function, all from ZUBCPRT.dll.
#include <zubcprt.h>

bool client_works() {
    std::string text("abc");
    const bool same = text == "abc" && text.find('z') == std::string::npos;
    return same && std::_pctype[0x61] != 0 && std::iswalpha('a') != 0;
}

extern "C" int __stdcall DllMain(void*, unsigned long, void*) { return client_works() ? 1 : 0; }
