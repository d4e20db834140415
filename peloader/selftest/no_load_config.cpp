// SPDX-License-Identifier: BSL-1.0
// A test module built without a load configuration: the loader must refuse
// its exception handlers, as the system does.
#include "../include/pel.h"

PEL_CASE(handlers_need_a_load_configuration) {
    int caught = 0;
    try {
        throw 1;
    } catch (int) {
        caught = 1;
    }
    PEL_CHECK(caught);
}

extern "C" int __stdcall DllMain(void*, unsigned int, void*) { return 1; }
extern "C" void __std_terminate() { pel_terminate(); }
