// SPDX-License-Identifier: BSL-1.0
// Compiled under C++11, C++17 and C++20 with warnings as errors.
#include "zubcprt.h"

zub::string::size_type umbrella_npos() { return zub::string::npos; }
// The alias names the library's namespace, whatever the target calls it
// (the strings' own type test).
using ZUBCPRT_NAMESPACE::detail::is_same;
static_assert(is_same<zubcprt::string, zub::string>::value, "zubcprt is zub here");
static_assert(is_same<zubcprt::logic_error, zub::logic_error>::value, "zubcprt is zub here");
