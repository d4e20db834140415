// SPDX-License-Identifier: BSL-1.0
// Compiled for clients of ZUBCPRT.dll under C++14, C++17 and C++20 with warnings
// as errors, from the public headers alone and no other header.
#include "zubcprt.h"

std::string::size_type headers_npos() { return std::string::npos; }
// The alias names the library's namespace, whatever the target calls it.
template <class A, class B>
struct same_type {
    static const bool value = false;
};
template <class A>
struct same_type<A, A> {
    static const bool value = true;
};
static_assert(same_type<zubcprt::string, std::string>::value, "zubcprt is std here");
static_assert(same_type<zubcprt::logic_error, std::logic_error>::value, "zubcprt is std here");
