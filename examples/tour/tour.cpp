// SPDX-License-Identifier: BSL-1.0
// A walk along the library's road, as a client module meets it, and at its end
// the strings beside the host's standard library (zubcprt/std.h, Linux only).
#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <iostream>
#include <string>
#include <unordered_map>

#include "zubcprt.h"
#include "zubcprt/std.h"

namespace {

void traits() {
    std::puts("== character traits");
    typedef zub::char_traits<char> narrow;
    typedef zub::char_traits<unsigned short> wide;
    const unsigned short hello[] = {'h', 'e', 'l', 'l', 'o', 0};
    std::printf("length(\"abc\") = %u, wide length(hello) = %u\n", narrow::length("abc"),
                wide::length(hello));
    const char high[] = {'\x80'}, low[] = {'A'};
    std::printf("0x80 vs 'A': lt = %d (signed), compare = %d (unsigned)\n",
                narrow::lt(high[0], low[0]), narrow::compare(high, low, 1) > 0 ? 1 : -1);
    std::printf("wide eof() = 0x%X, to_int_type(0xFFFF) == eof(): %d\n", wide::eof(),
                wide::eq_int_type(wide::to_int_type(0xFFFF), wide::eof()));
    char units[] = {'1', '2', '3', '4', '5'};
    narrow::move(units + 1, units, 4);
    std::printf("move 12345 one to the right: %.5s\n", units);
}

// The share count lives in the byte just before a string's first unit.
unsigned share_count(const zub::string& s) {
    return reinterpret_cast<const unsigned char*>(s.c_str())[-1];
}

void road() {
    std::puts("== the road of a typical use");
    zub::string first("abc");
    std::printf("build \"%s\": length %u, capacity %u, share count %u\n", first.c_str(),
                first.size(), first.capacity(), share_count(first));
    zub::string copy(first);
    std::printf("copy it: same text pointer: %s, share count %u\n",
                copy.c_str() == first.c_str() ? "yes" : "no", share_count(first));
    copy += 'd'; // the copy leaves the share for a block of its own
    std::printf("append d to the copy: \"%s\", same text pointer: %s, share count %u\n",
                copy.c_str(), copy.c_str() == first.c_str() ? "yes" : "no", share_count(first));
    first.begin(); // a writable iterator freezes the block: later copies copy
    const zub::string later = first;
    std::printf("begin() on the first: share count %u, a new copy shares: %s\n", share_count(first),
                later.c_str() == first.c_str() ? "yes" : "no");
    try {
        first.at(10);
    } catch (const zub::logic_error& e) {
        std::printf("at(10) on it, caught as logic_error: %s\n", e.what());
    }
}

void editing() {
    std::puts("== editing");
    zub::string s("abcdef");
    s.replace(1, 3, "X"); // shrinks: the tail moves up before anything else
    std::printf("replace(1, 3, \"X\") in abcdef: \"%s\"\n", s.c_str());
    s.insert(1, s).erase(0, 1).append(2, '!');
    std::printf("insert it into itself at 1, erase the first, append two !: \"%s\"\n", s.c_str());
}

void searching() {
    std::puts("== searching and comparing");
    const zub::string text("the cat sat on the mat");
    std::printf("find(\"at\") = %u, rfind(\"at\") = %u, find(\"dog\") is npos: %d\n",
                text.find("at"), text.rfind("at"), text.find("dog") == zub::string::npos);
    std::printf("first vowel at %u, last unit that is no letter of 'the' at %u\n",
                text.find_first_of("aeiou"), text.find_last_not_of("the"));
    const zub::string cat("cat"), mat("mat");
    std::printf("\"cat\" vs \"mat\": compare = %d, cat < mat: %d, cat == \"cat\": %d\n",
                cat.compare(mat) < 0 ? -1 : 1, cat < mat, cat == "cat");
    // The result of + takes over the temporary's block; adding nothing shares.
    const zub::string joined = cat + " and " + mat;
    const zub::string same = cat + "";
    std::printf("%s; cat + \"\" shares cat's block: %d\n", joined.c_str(),
                same.c_str() == cat.c_str());
    // A wide text from a char16_t literal: the unit is unsigned short, so
    // wstring(u"...") does not compile; the _w literal converts unit by unit.
    using namespace zub::literals;
    const zub::wstring wide = u"w\u8000i\uffffde"_w;
    std::printf("wide: 0xFFFF at %u, 0x8000 at %u, last unit other than 'e' at %u\n",
                wide.find(0xFFFF), wide.find(0x8000), wide.find_last_not_of('e'));
}

void version() {
    // The headers' version, for #if tests at compile time.
    std::printf("== built against zubcprt %s (ZUBCPRT_VERSION %d)\n", ZUBCPRT_VERSION_STRING,
                ZUBCPRT_VERSION);
}

void lock_and_classification() {
    std::puts("== process lock and classification");
    {
        zub::_Lockit guard;  // the first guard in the process sets the lock up
        zub::_Lockit nested; // recursive: the same thread may hold it again
        std::puts("two nested guards held, released in reverse order");
    }
    std::printf("_pctype[' '] = 0x%04X, _pctype['a'] = 0x%04X, _pctype[-1] = 0x%04X\n",
                zub::_pctype[0x20], zub::_pctype[0x61], zub::_pctype[-1]);
    // The library's function and the C library's, side by side in one file.
    std::printf("zub::iswalpha('A') = 0x%X (mask bits), ::iswalpha(L'A') = %d\n",
                zub::iswalpha('A'), ::iswalpha(L'A'));
    std::printf("iswprint(' ') = 0x%X, iswgraph(' ') = 0x%X, isleadbyte(0x141) = %d\n",
                zub::iswprint(' '), zub::iswgraph(' '), zub::isleadbyte(0x141));
}

// zubcprt/std.h: conversions to and from the host's strings, explicit and
// copying the units; output; hashing; the standard algorithms.
void standard_library() {
    std::cout << "== beside the standard library\n";
    const std::string host("host text");
    const zub::string s(host);
    const std::string back(s);
    std::cout << "from std::string and back: " << s << ", the same: " << (back == host)
              << ", s == host: " << (s == host) << '\n';
    const zub::wstring wide(std::u16string(u"gr\u00fc\u00df \U0001F600"));
    std::cout << "a wide string of " << wide.size() << " units, written as UTF-8: " << wide << '\n';
    zub::string letters{'d', 'a', 'c'}; // a braced list is its units
    letters.push_back('b');
    std::sort(letters.begin(), letters.end());
    const auto last_below_c =
        std::find_if(letters.rbegin(), letters.rend(), [](char c) { return c < 'c'; });
    std::cout << "sorted: " << letters << ", the last unit below 'c' is " << *last_below_c << '\n';
    std::unordered_map<zub::string, int> seen;
    for (const char* word : {"to", "be", "or", "not", "to", "be"})
        ++seen[zub::string(word)];
    std::cout << seen.size() << " words, \"to\" seen " << seen[zub::string("to")] << " times\n";
    try {
        throw zub::out_of_range(host + " is out of range");
    } catch (const zub::logic_error& e) {
        std::cout << "raised with a std::string message: " << e.what() << '\n';
    }
}

} // namespace

int main() {
    version();
    traits();
    road();
    editing();
    searching();
    lock_and_classification();
    standard_library();
    return 0;
}
