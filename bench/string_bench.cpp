// find (a substring and one unit) and compare over a few KB of text, for the
// narrow and wide strings, with the host's std::string and std::u16string
// beside them. Throughput is reported in bytes of text, so the two unit widths
// can be read side by side.
#include <benchmark/benchmark.h>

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

BENCHMARK_TEMPLATE(find_substring, zub::string);
BENCHMARK_TEMPLATE(find_substring, std::string);
BENCHMARK_TEMPLATE(find_substring, zub::wstring);
BENCHMARK_TEMPLATE(find_substring, std::u16string);
BENCHMARK_TEMPLATE(find_unit, zub::string);
BENCHMARK_TEMPLATE(find_unit, std::string);
BENCHMARK_TEMPLATE(find_unit, zub::wstring);
BENCHMARK_TEMPLATE(find_unit, std::u16string);
BENCHMARK_TEMPLATE(compare, zub::string);
BENCHMARK_TEMPLATE(compare, std::string);
BENCHMARK_TEMPLATE(compare, zub::wstring);
BENCHMARK_TEMPLATE(compare, std::u16string);

} // namespace

BENCHMARK_MAIN();
