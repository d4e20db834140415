// SPDX-License-Identifier: BSL-1.0
// A module whose imports the loader cannot bind, from a module that no file
// provides and from the stand-ins: loading it must fail and name each of them.
extern "C" {
__declspec(dllimport) int absent_function();
__declspec(dllimport) int no_such_function();
__declspec(dllimport) int __stdcall NoSuchFunction(int);
}

extern "C" int __stdcall DllMain(void*, unsigned int, void*) {
    return absent_function() + no_such_function() + NoSuchFunction(1);
}
