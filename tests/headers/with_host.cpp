// SPDX-License-Identifier: BSL-1.0
// A client that includes the library beside the host's own headers: the names
// neither collide nor capture each other.
#include <gtest/gtest.h>

#include <cwctype>
#include <exception>
#include <string>

#include "zubcprt.h"

namespace {

TEST(HostHeaders, HostAndLibraryNamesStayApart) {
    std::string host = "host";
    EXPECT_EQ(host.size(), 4u);
    EXPECT_EQ(zub::char_traits<char>::length("four"), 4u);
    EXPECT_NE(::iswalpha(L'a'), 0);
    static_assert(sizeof(zub::string::size_type) == 4, "sizes are 32-bit");
    static_assert(sizeof(zub::allocator<char>) == 1, "allocators are one empty byte");
}

} // namespace
