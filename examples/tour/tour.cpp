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

} // namespace

int main() {
    traits();
    return 0;
}
