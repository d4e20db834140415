// SPDX-License-Identifier: BSL-1.0
// Compiled for clients of ZUBCPRT.dll under C++14, C++17 and C++20 with warnings
// as errors, from the public headers alone and no other header; and once more
// unoptimised and linked, where a member the headers alone define (which the
// module does not export) would be left as an import that nothing resolves.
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

namespace {

template <class S>
unsigned int use_header_only_members() {
    typedef typename S::value_type U;
    S s{U('a'), U('b')};
    s.push_back(U('c'));
    s.pop_back();
    s = {U('d')};
    s.assign({U('e')});
    s.append({U('f')});
    s += {U('g')};
    s.insert(s.begin(), {U('h')});
    const S& c = s;
    unsigned int n = 0u + s.front() + s.back() + c.front() + c.back();
    n += static_cast<unsigned int>(c.cend() - c.cbegin() + (c.crend() - c.crbegin()));
    s.clear();
    return n + s.size();
}

} // namespace

unsigned int headers_members() {
    return use_header_only_members<std::string>() + use_header_only_members<std::wstring>();
}
