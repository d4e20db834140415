// SPDX-License-Identifier: BSL-1.0
// Compiled under C++11, C++17 and C++20 with warnings as errors.
#include "zubcprt.h"

zub::string::size_type umbrella_npos() { return zub::string::npos; }
// The alias names the library's namespace, whatever the target calls it.
template <class A, class B>
struct same_type {
    static const bool value = false;
};
template <class A>
struct same_type<A, A> {
    static const bool value = true;
};
static_assert(same_type<zubcprt::string, zub::string>::value, "zubcprt is zub here");
static_assert(same_type<zubcprt::logic_error, zub::logic_error>::value, "zubcprt is zub here");
