// SPDX-License-Identifier: BSL-1.0
// Random sequences of string operations over a small pool of strings, run on the
// library's strings and on the host's alongside. After every step each pair must
// hold the same text and have raised the same kind of exception, and the pool
// must keep the storage invariants: a terminator after the last unit, the length
// within the capacity, and for every block exactly as many owners in the pool as
// its share count says. Sources are often the edited string itself, a string
// sharing its block, or units inside either.
//
// Usage: string_fuzz [steps] [seed]       (ctest runs a short fixed sequence)
//        string_fuzz --seconds N [seed]   (scripts/fuzz)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/probe.h"
#include "support/raised.h"

namespace {

using probe::npos;
using probe::Raised;
constexpr unsigned kPool = 6;
constexpr unsigned kLongest = 300; // longer texts are cut back, to keep steps cheap

template <class C>
class Fuzzer {
    using S = zub::basic_string<C>;
    using H = probe::Host<C>;
    using HC = typename H::value_type;

public:
    explicit Fuzzer(unsigned seed) : rng_(seed), mine_(kPool), host_(kPool) {}

    // Runs one step; false (after printing what went wrong) on a mismatch.
    bool step(unsigned long number) {
        const unsigned i = pick(kPool), j = pick(kPool);
        const Op op = random_op(i, j);
        const Raised mine = probe::raised_by([&] { op.mine(mine_[i]); });
        const Raised host = probe::raised_by([&] { op.host(host_[i]); });
        if (mine != host || probe::to_host(mine_[i]) != host_[i]) {
            std::printf("step %lu: %s on string %u (source %u): texts or exceptions differ\n",
                        number, op.name, i, j);
            return false;
        }
        if (const char* broken = invariants()) {
            std::printf("step %lu: %s on string %u (source %u): %s\n", number, op.name, i, j,
                        broken);
            return false;
        }
        return true;
    }

private:
    struct Op {
        const char* name;
        std::function<void(S&)> mine;
        std::function<void(H&)> host;
    };

    unsigned pick(unsigned n) { return static_cast<unsigned>(rng_() % n); }

    C unit() {
        static const unsigned values[] = {0, 'a', 'b', 'c', 0x7F, 0x80, 0xFF, 0x8000, 0xFFFF};
        return static_cast<C>(values[pick(sizeof(C) == 1 ? 7 : 9)]);
    }

    // A position in a text of length L: mostly inside, sometimes L + 1 or npos.
    unsigned position(unsigned length) {
        const unsigned r = pick(20);
        return r == 0 ? npos : r == 1 ? length + 1 : pick(length + 1);
    }
    unsigned count(unsigned length) {
        const unsigned r = pick(10);
        return r == 0 ? npos : pick(length + 2);
    }
    static std::size_t host_count(unsigned n) { return n == npos ? H::npos : n; }

    Op random_op(unsigned i, unsigned j) {
        S& ms = mine_[j];
        H& hs = host_[j];
        const unsigned len = mine_[i].size(), slen = ms.size();
        const unsigned p = position(len), m = count(len), sp = position(slen), n = count(slen);
        const C c = unit();
        const unsigned small = pick(4);
        // An array inside the source's text (the source may be the edited string).
        const unsigned at = pick(slen + 1), an = pick(slen - at + 1);
        const unsigned q = pick(len + 1), r = q + pick(len - q + 1); // iterator range
        switch (pick(22)) {
        case 0:
            return {"operator=", [&ms](S& s) { s = ms; }, [&hs](H& h) { h = hs; }};
        case 1:
            return {"assign(str, pos, n)", [&ms, sp, n](S& s) { s.assign(ms, sp, n); },
                    [&hs, sp, n](H& h) { h.assign(hs, sp, host_count(n)); }};
        case 2:
            return {"assign(s, n)", [&ms, at, an](S& s) { s.assign(ms.c_str() + at, an); },
                    [&hs, at, an](H& h) { h.assign(hs.data() + at, an); }};
        case 3:
            return {"append(str, pos, n)", [&ms, sp, n](S& s) { s.append(ms, sp, n); },
                    [&hs, sp, n](H& h) { h.append(hs, sp, host_count(n)); }};
        case 4:
            return {"append(s, n)", [&ms, at, an](S& s) { s.append(ms.c_str() + at, an); },
                    [&hs, at, an](H& h) { h.append(hs.data() + at, an); }};
        case 5:
            return {"append(n, c)", [small, c](S& s) { s.append(small, c); },
                    [small, c](H& h) { h.append(small, static_cast<HC>(c)); }};
        case 6:
            return {"insert(pos, str, spos, n)", [&ms, p, sp, n](S& s) { s.insert(p, ms, sp, n); },
                    [&hs, p, sp, n](H& h) { h.insert(p, hs, sp, host_count(n)); }};
        case 7:
            return {"insert(pos, s, n)",
                    [&ms, p, at, an](S& s) { s.insert(p, ms.c_str() + at, an); },
                    [&hs, p, at, an](H& h) { h.insert(p, hs.data() + at, an); }};
        case 8:
            return {"erase(pos, n)", [p, m](S& s) { s.erase(p, m); },
                    [p, m](H& h) { h.erase(p, host_count(m)); }};
        case 9:
            return {
                "replace(pos, m, str, spos, n)",
                [&ms, p, m, sp, n](S& s) { s.replace(p, m, ms, sp, n); },
                [&hs, p, m, sp, n](H& h) { h.replace(p, host_count(m), hs, sp, host_count(n)); }};
        case 10:
            return {"replace(pos, m, s, n)",
                    [&ms, p, m, at, an](S& s) { s.replace(p, m, ms.c_str() + at, an); },
                    [&hs, p, m, at, an](H& h) { h.replace(p, host_count(m), hs.data() + at, an); }};
        case 11:
            return {
                "replace(pos, m, n, c)", [p, m, small, c](S& s) { s.replace(p, m, small, c); },
                [p, m, small, c](H& h) { h.replace(p, host_count(m), small, static_cast<HC>(c)); }};
        case 12:
            return {"replace(first, last, first2, last2)",
                    [&ms, q, r, at, an](S& s) {
                        // The source may lie in s itself, and begin() may move s's
                        // text; either way the units it names stay alive and equal.
                        const C* first = ms.c_str() + at;
                        s.replace(s.begin() + q, s.begin() + r, first, first + an);
                    },
                    [&hs, q, r, at, an](H& h) {
                        const H part = hs.substr(at, an);
                        h.replace(q, r - q, part);
                    }};
        case 13:
            return {"erase(first, last)", [q, r](S& s) { s.erase(s.begin() + q, s.begin() + r); },
                    [q, r](H& h) { h.erase(q, r - q); }};
        case 14:
            return {"insert(it, c)", [q, c](S& s) { s.insert(s.begin() + q, c); },
                    [q, c](H& h) { h.insert(h.begin() + q, static_cast<HC>(c)); }};
        case 15:
            return {"substr", [&ms, sp, n](S& s) { s = ms.substr(sp, n); },
                    [&hs, sp, n](H& h) { h = hs.substr(sp, host_count(n)); }};
        case 16:
            return {"operator+", [&ms](S& s) { s = s + ms; }, [&hs](H& h) { h = h + hs; }};
        case 17:
            return {"begin() and a write through it",
                    [c](S& s) {
                        if (!s.empty())
                            *s.begin() = c;
                    },
                    [c](H& h) {
                        if (!h.empty())
                            h[0] = static_cast<HC>(c);
                    }};
        case 18:
            return {"resize", [small, len, c](S& s) { s.resize(len / 2 + small * 7, c); },
                    [small, len, c](H& h) { h.resize(len / 2 + small * 7, static_cast<HC>(c)); }};
        case 19:
            return {"reserve", [small, len](S& s) { s.reserve(len + small * 20); },
                    [small, len](H& h) { h.reserve(len + small * 20); }};
        case 20:
            return {"swap", [&ms](S& s) { s.swap(ms); }, [&hs](H& h) { h.swap(hs); }};
        default:
            return {"copy construction",
                    [&ms](S& s) {
                        S copy(ms);
                        s = copy;
                    },
                    [&hs](H& h) {
                        H copy(hs);
                        h = copy;
                    }};
        }
    }

    // What the pool breaks, or null.
    const char* invariants() {
        std::map<const C*, unsigned> owners;
        for (unsigned k = 0; k < kPool; ++k) {
            S& s = mine_[k];
            if (s.size() > kLongest) { // keep steps cheap: cut both back alike
                s.erase(kLongest / 2, npos);
                host_[k].erase(kLongest / 2);
            }
            if (!probe::has_storage(s)) {
                if (s.size() != 0 || s.capacity() != 0 || s.c_str() != S().c_str())
                    return "a string without storage has a length, a capacity or a text";
                continue;
            }
            if (s.size() > s.capacity() || s.c_str()[s.size()] != 0)
                return "length beyond capacity, or no terminator after the last unit";
            ++owners[s.c_str()];
        }
        for (unsigned k = 0; k < kPool; ++k) {
            const S& s = mine_[k];
            if (!probe::has_storage(s))
                continue;
            const unsigned count = probe::share_count(s), n = owners[s.c_str()];
            if (n == 1 ? (count != 0 && count != 255) : count != n - 1)
                return "a share count that does not match the owners of the block";
        }
        return nullptr;
    }

    std::mt19937 rng_;
    std::vector<S> mine_;
    std::vector<H> host_;
};

template <class C>
bool fuzz(unsigned seed, unsigned long steps, double seconds) {
    Fuzzer<C> f(seed);
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long n = 0; seconds > 0 || n < steps; ++n) {
        if (!f.step(n))
            return false;
        if (seconds > 0 && n % 1024 == 0 &&
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() >
                seconds)
            break;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    double seconds = 0;
    int arg = 1;
    if (arg < argc && std::strcmp(argv[arg], "--seconds") == 0 && arg + 1 < argc) {
        seconds = std::strtod(argv[arg + 1], nullptr) / 2; // half for each unit type
        arg += 2;
    }
    unsigned long steps = 20000;
    if (seconds == 0 && arg < argc)
        steps = std::strtoul(argv[arg++], nullptr, 10);
    const unsigned seed =
        arg < argc ? static_cast<unsigned>(std::strtoul(argv[arg], nullptr, 10)) : 12345u;
    const bool ok = fuzz<char>(seed, steps, seconds) && fuzz<unsigned short>(seed, steps, seconds);
    std::printf("string fuzz, seed %u: %s\n", seed, ok ? "no difference" : "FAILED");
    return ok ? 0 : 1;
}
