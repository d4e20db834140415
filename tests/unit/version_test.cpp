// SPDX-License-Identifier: BSL-1.0
// The version macros against the version the build was configured with.
#include <gtest/gtest.h>

#include <cstdio>

#include "zubcprt.h"

// Usable where clients test it: in the preprocessor, as one ordered number.
#if ZUBCPRT_VERSION !=                                                                             \
    ZUBCPRT_VERSION_MAJOR * 10000 + ZUBCPRT_VERSION_MINOR * 100 + ZUBCPRT_VERSION_PATCH
#error "ZUBCPRT_VERSION is not major * 10000 + minor * 100 + patch"
#endif

namespace {

TEST(Version, MatchesTheProjectVersion) {
    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(ZUBCPRT_PROJECT_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    EXPECT_EQ(ZUBCPRT_VERSION_MAJOR, major);
    EXPECT_EQ(ZUBCPRT_VERSION_MINOR, minor);
    EXPECT_EQ(ZUBCPRT_VERSION_PATCH, patch);
    EXPECT_STREQ(ZUBCPRT_VERSION_STRING, ZUBCPRT_PROJECT_VERSION);
}

} // namespace
