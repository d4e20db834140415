// Searches and compare over a few KB of text, and the common edits and copies,
// for the narrow and wide strings, with the host's std::string and
// std::u16string beside them. Scans report throughput in bytes of text, so the
// two unit widths can be read side by side; the edits report time per
// operation.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zubcprt.h"

namespace {

constexpr unsigned kLength = 4096;

// Words of the letters a to x; the needle and the unit z occur only at the end,
// so every search crosses the whole text, and the needle's first unit q starts
// a failed candidate every few dozen units.
std::vector<unsigned short> text_units() {
    std::vector<unsigned short> t;
    unsigned state = 1;
    while (t.size() < kLength - 8) {
        state = state * 1103515245u + 12345u;
        const unsigned r = (state >> 16) % 25;
        t.push_back(r == 24 ? ' ' : static_cast<unsigned short>('a' + r));
    }
    for (char c : {'q', 'u', 'i', 'z', 'z', 'i', 'c', 'z'})
        t.push_back(static_cast<unsigned short>(c));
    return t;
}

template <class Str>
Str make(const std::vector<unsigned short>& units) {
    using C = typename Str::value_type;
    std::vector<C> u(units.begin(), units.end());
    return Str(u.data(), static_cast<typename Str::size_type>(u.size()));
}

template <class Str>
void bytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLength *
                            sizeof(typename Str::value_type));
}

template <class Str>
void find_substring(benchmark::State& state) {
    const Str text = make<Str>(text_units());
    const Str needle = make<Str>({'q', 'u', 'i', 'z', 'z', 'i', 'c', 'z'});
    for (auto _ : state) {
        benchmark::DoNotOptimize(&text);
        benchmark::DoNotOptimize(text.find(needle, 0));
    }
    bytes<Str>(state);
}

template <class Str>
void find_unit(benchmark::State& state) {
    const Str text = make<Str>(text_units());
    const typename Str::value_type unit = 'z';
    for (auto _ : state) {
        benchmark::DoNotOptimize(&text);
        benchmark::DoNotOptimize(text.find(unit, 0));
    }
    bytes<Str>(state);
}

template <class Str>
void compare(benchmark::State& state) {
    auto units = text_units();
    const Str a = make<Str>(units);
    units.back() = 'y'; // the texts differ only in their last unit
    const Str b = make<Str>(units);
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(a.compare(b));
    }
    bytes<Str>(state);
}

// The needle and the unit z occur only at the front, so a backward search
// crosses the whole text.
template <class Str>
void rfind_substring(benchmark::State& state) {
    auto units = text_units();
    std::rotate(units.begin(), units.end() - 8, units.end());
    const Str text = make<Str>(units);
    const Str needle = make<Str>({'q', 'u', 'i', 'z', 'z', 'i', 'c', 'z'});
    for (auto _ : state) {
        benchmark::DoNotOptimize(&text);
        benchmark::DoNotOptimize(text.rfind(needle, Str::npos));
    }
    bytes<Str>(state);
}

// A set of units of which only z occurs, at the end.
template <class Str>
void find_first_of(benchmark::State& state) {
    const Str text = make<Str>(text_units());
    const Str set = make<Str>({'0', 'z', '!', 'Z'});
    for (auto _ : state) {
        benchmark::DoNotOptimize(&text);
        benchmark::DoNotOptimize(text.find_first_of(set, 0));
    }
    bytes<Str>(state);
}

// A text built by kLength appends of one unit each, from an empty string.
template <class Str>
void append_unit(benchmark::State& state) {
    const typename Str::value_type unit = 'a';
    for (auto _ : state) {
        Str s;
        for (unsigned i = 0; i < kLength; ++i)
            s += unit;
        benchmark::DoNotOptimize(&s);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kLength);
}

// The source already shares its block with another string.
template <class Str>
void copy_shared(benchmark::State& state) {
    const Str text = make<Str>(text_units());
    const Str other = text;
    for (auto _ : state) {
        Str copy(text);
        benchmark::DoNotOptimize(&copy);
    }
    benchmark::DoNotOptimize(&other);
}

template <class Str>
void concat_short(benchmark::State& state) {
    const Str a = make<Str>({'h', 'e', 'l', 'l', 'o'});
    const Str b = make<Str>({',', ' ', 'w', 'o', 'r', 'l', 'd'});
    for (auto _ : state) {
        benchmark::DoNotOptimize(&a);
        Str s = a + b;
        benchmark::DoNotOptimize(&s);
    }
}

// Each iteration grows the text in its middle and shrinks it back, so its
// length and block stay the same throughout.
template <class Str>
void replace_middle(benchmark::State& state) {
    Str text = make<Str>(text_units());
    const Str eight = make<Str>({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    text.reserve(kLength + 8);
    for (auto _ : state) {
        text.replace(kLength / 2, 4, eight.data(), 8);
        text.replace(kLength / 2, 8, eight.data(), 4);
        benchmark::DoNotOptimize(&text);
    }
}

template <class Str>
void insert_middle(benchmark::State& state) {
    Str text = make<Str>(text_units());
    const Str eight = make<Str>({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    text.reserve(kLength + 8);
    for (auto _ : state) {
        text.insert(kLength / 2, eight.data(), 8);
        text.erase(kLength / 2, 8);
        benchmark::DoNotOptimize(&text);
    }
}

#define ZUBCPRT_BENCH_ALL(_Fn)                                                                     \
    BENCHMARK_TEMPLATE(_Fn, zub::string);                                                          \
    BENCHMARK_TEMPLATE(_Fn, std::string);                                                          \
    BENCHMARK_TEMPLATE(_Fn, zub::wstring);                                                         \
    BENCHMARK_TEMPLATE(_Fn, std::u16string)

ZUBCPRT_BENCH_ALL(find_substring);
ZUBCPRT_BENCH_ALL(find_unit);
ZUBCPRT_BENCH_ALL(compare);
ZUBCPRT_BENCH_ALL(rfind_substring);
ZUBCPRT_BENCH_ALL(find_first_of);
ZUBCPRT_BENCH_ALL(append_unit);
ZUBCPRT_BENCH_ALL(copy_shared);
ZUBCPRT_BENCH_ALL(concat_short);
ZUBCPRT_BENCH_ALL(replace_middle);
ZUBCPRT_BENCH_ALL(insert_middle);

} // namespace

BENCHMARK_MAIN();
