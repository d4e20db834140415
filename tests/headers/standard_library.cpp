// SPDX-License-Identifier: BSL-1.0
// A client that holds the host's strings beside the library's, compiled under
// every language version from C++11 with GCC and clang, on libstdc++ and libc++,
// with strict warnings as errors, then run: every conversion, relation and
// output of zubcprt/std.h, the members written in the headers alone, and the
// standard algorithms. It spells each conversion as a client would, without a
// cast, so that an overload that turns ambiguous fails the build.
#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <unordered_map>

#include "support/check.h"
#include "zubcprt/std.h"

namespace {

bool strings() {
    bool ok = true;
    const std::string host("hello");
    zub::string s(host);
    std::string back(s);
    ok &= check(back == host && s == host && host == s, "a round trip through std::string");
    s.push_back('!');
    ok &= check(s.back() == '!' && s.front() == 'h' && s.size() == 6, "push_back, front, back");
    s.pop_back();
    ok &= check(s == "hello", "pop_back");
    zub::string braced{'a', 'b'};
    ok &= check(braced.size() == 2 && braced == "ab", "a braced list is its units");
    braced += {'c', 'd'};
    braced.insert(braced.begin(), {'>'});
    ok &= check(braced == ">abcd", "lists appended and inserted");
    braced.clear();
    ok &= check(braced.empty(), "clear");

    std::ostringstream out;
    out << s << ' ' << zub::wstring(std::u16string(u"\u00e9\U0001F600"));
    ok &= check(out.str() == "hello \xc3\xa9\xf0\x9f\x98\x80", "operator<<, narrow and UTF-8");

    const std::u16string host16(u"wide");
    const zub::wstring w(host16);
    const std::u16string back16(w);
    ok &= check(back16 == host16 && w == host16 && w == u"wide" && u"wide" == w,
                "a round trip through std::u16string");

    try {
        throw zub::out_of_range(host); // NOLINT(cert-err60-cpp): its copy may allocate
    } catch (const zub::logic_error& e) {
        ok &= check(std::string(e.what()) == host, "an exception from a std::string");
    }

#if defined(__cpp_lib_string_view)
    const std::string_view view(s);
    const zub::string from_view(view);
    ok &= check(view == "hello" && from_view == view && view.data() == s.c_str(),
                "std::string_view both ways");
    const zub::wstring from_view16(std::u16string_view(u"view"));
    ok &= check(from_view16 == u"view", "from std::u16string_view");
    try {
        throw zub::runtime_error(view.substr(1)); // NOLINT(cert-err60-cpp)
    } catch (const zub::runtime_error& e) {
        ok &= check(std::string(e.what()) == "ello", "an exception from a std::string_view");
    }
#endif
#if defined(ZUBCPRT_STD_FORMATTER)
    ok &= check(std::format("[{:>6}]", s) == "[ hello]", "std::format of the narrow string");
#endif
    return ok;
}

bool containers_and_algorithms() {
    bool ok = true;
    std::unordered_map<zub::string, int> counts;
    const char* const words[] = {"one", "two", "one"};
    for (const char* word : words)
        ++counts[zub::string(word)];
    ok &= check(counts.size() == 2 && counts[zub::string(std::string("one"))] == 2,
                "an unordered_map keyed by the narrow string");
    std::unordered_map<zub::wstring, int> wide_counts;
    ++wide_counts[zub::wstring(std::u16string(u"k"))];
    ok &= check(wide_counts.size() == 1, "an unordered_map keyed by the wide string");

    zub::string s(std::string("hello world"));
    const zub::string& c = s;
    const auto last_l = std::find_if(c.rbegin(), c.rend(), [](char ch) { return ch == 'l'; });
    ok &= check(c.rend() - last_l == 10, "find_if over the reverse iterators");
    ok &= check(std::count(c.cbegin(), c.cend(), 'o') == 2, "count over the const iterators");
    std::sort(s.rbegin(), s.rend());
    ok &= check(s == "wroolllhed ", "sort over the writable reverse iterators");
    std::string copied;
    std::copy(c.crbegin(), c.crend(), std::back_inserter(copied));
    ok &= check(copied == " dehllloorw", "copy from the const reverse iterators");
    return ok;
}

} // namespace

int main() { return strings() && containers_and_algorithms() ? 0 : 1; }
