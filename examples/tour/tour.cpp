// A walk along the library's road, as a client module meets it.
#include <cstdio>

#include "zubcprt.h"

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

void editing() {
    std::puts("== editing");
    zub::string s("abc");
    zub::string copy = s;
    std::printf("a copy shares the text: %s\n", copy.c_str() == s.c_str() ? "yes" : "no");
    copy += 'd'; // the copy gets a block of its own first
    std::printf("after copy += 'd': \"%s\" and \"%s\", shared: %s\n", s.c_str(), copy.c_str(),
                copy.c_str() == s.c_str() ? "yes" : "no");
    copy.replace(1, 2, "BC").insert(0, "<").append(">");
    std::printf("replace, insert, append: \"%s\"\n", copy.c_str());
    s.begin(); // a writable iterator freezes the block: later copies copy
    const zub::string later = s;
    std::printf("after begin(), a new copy shares: %s\n",
                later.c_str() == s.c_str() ? "yes" : "no");
    try {
        s.at(10);
    } catch (const zub::logic_error& e) {
        std::printf("at(10) raised a logic_error: %s\n", e.what());
    }
}

} // namespace

int main() {
    traits();
    editing();
    return 0;
}
