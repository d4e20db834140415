// SPDX-License-Identifier: BSL-1.0
// The version macros against the version the build was configured with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "zubcprt.h"

// Usable where clients test it: in the preprocessor, as one ordered number.
#if ZUBCPRT_VERSION !=                                                                             \
    ZUBCPRT_VERSION_MAJOR * 10000 + ZUBCPRT_VERSION_MINOR * 100 + ZUBCPRT_VERSION_PATCH
#error "ZUBCPRT_VERSION is not major * 10000 + minor * 100 + patch"
#endif

namespace {

TEST(Version, MatchesTheProjectVersion) {
    unsigned long parts[3] = {};
    const char* at = ZUBCPRT_PROJECT_VERSION;
    for (unsigned long& part : parts) {
        char* end = nullptr;
        part = std::strtoul(at, &end, 10);
        ASSERT_NE(end, at) << ZUBCPRT_PROJECT_VERSION;
        at = *end == '.' ? end + 1 : end;
    }
    EXPECT_EQ(ZUBCPRT_VERSION_MAJOR, parts[0]);
    EXPECT_EQ(ZUBCPRT_VERSION_MINOR, parts[1]);
    EXPECT_EQ(ZUBCPRT_VERSION_PATCH, parts[2]);
    EXPECT_STREQ(ZUBCPRT_VERSION_STRING, ZUBCPRT_PROJECT_VERSION);
}

} // namespace
