// SPDX-License-Identifier: BSL-1.0
// The test module's entry point: it records what it sees, and at process
// detach checks that the DLL it imports is still attached.
#include "tests.h"

entry_record entry_seen = {-1, 0, 0};

extern "C" int __stdcall DllMain(void*, unsigned int reason, void*) {
    switch (reason) {
    case 1:
        entry_seen.library_attached_at_our_attach = selftest_attached;
        break;
    case 0:
        // A dependency is detached after the modules that import it.
        PEL_CHECK_EQUAL(selftest_attached, 1);
        delete_sections_left_held();
        break;
    case 2:
        ++entry_seen.thread_attaches;
        break;
    case 3:
        ++entry_seen.thread_detaches;
        break;
    }
    return 1;
}

extern "C" void __std_terminate() { pel_terminate(); }
