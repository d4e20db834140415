// SPDX-License-Identifier: BSL-1.0
// For the test programs that run without GoogleTest (a process of their own, or
// under a sanitizer's runtime alone): a failed check is printed and counted by
// the caller.
#ifndef ZUBCPRT_TESTS_SUPPORT_CHECK_H
#define ZUBCPRT_TESTS_SUPPORT_CHECK_H

#include <cstdio>

// ok, after printing what failed when it is false.
inline bool check(bool ok, const char* what) {
    if (!ok)
        (void)std::fprintf(stderr, "FAILED: %s\n", what);
    return ok;
}

#endif
