// SPDX-License-Identifier: BSL-1.0
// Searching, comparison, the relational operators and concatenation, held
// against the host's std::string (std::u16string for the wide string) over
// generated cases: texts with zero units and high units, needles and sets with
// zero units, every start from 0 to L + 1 and npos, counts up to npos.
//
// The host's npos and positions are 64-bit: a 32-bit npos maps to the host's
// npos and back. The host's compare may return any value of the right sign, so
// only signs are held against it; the values themselves are checked against
// the library's own rule (memcmp's value passed through, or exactly -1/0/+1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/probe.h"
#include "zubcprt.h"

namespace {

constexpr unsigned kNpos = 0xFFFFFFFFu;

// What a call gave: a value, or the kind of exception it raised.
enum class Kind { value, out_of_range, length_error, other };

struct Outcome {
    Kind kind;
    long long value;
    bool operator==(const Outcome& o) const {
        return kind == o.kind && (kind != Kind::value || value == o.value);
    }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    switch (o.kind) {
    case Kind::value:
        return os << o.value;
    case Kind::out_of_range:
        return os << "out_of_range";
    case Kind::length_error:
        return os << "length_error";
    case Kind::other:
        return os << "other exception";
    }
    return os;
}

template <class F>
Outcome zub_outcome(F f) {
    try {
        return {Kind::value, static_cast<long long>(f())};
    } catch (const zub::out_of_range&) {
        return {Kind::out_of_range, 0};
    } catch (const zub::length_error&) {
        return {Kind::length_error, 0};
    } catch (...) {
        return {Kind::other, 0};
    }
}

template <class F>
Outcome host_outcome(F f) {
    try {
        return {Kind::value, static_cast<long long>(f())};
    } catch (const std::out_of_range&) {
        return {Kind::out_of_range, 0};
    } catch (const std::length_error&) {
        return {Kind::length_error, 0};
    } catch (...) {
        return {Kind::other, 0};
    }
}

// Positions and results: the 32-bit npos is the host's npos.
std::size_t host_pos(unsigned p) { return p == kNpos ? std::string::npos : p; }
long long zub_result(unsigned r) { return r == kNpos ? -1 : static_cast<long long>(r); }
long long host_result(std::size_t r) {
    return r == std::string::npos ? -1 : static_cast<long long>(r);
}
int sign(long long v) { return (v > 0) - (v < 0); }

// A deterministic stream of numbers for the generated cases.
struct Lcg {
    unsigned state;
    unsigned next(unsigned bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % bound;
    }
};

template <class C>
struct Fixture : ::testing::Test {
    using S = zub::basic_string<C>;
    using H = probe::Host<C>;
    using HC = typename H::value_type;
    using Units = std::vector<C>;

    // Units that a fast scan could confuse: zero, the sign bit of a byte, the
    // top of the range, and (wide) units whose bytes look like other units.
    static Units alphabet() {
        if (sizeof(C) == 1)
            return {C('a'), C('b'), C(0), C(0x80), C(0xFF)};
        return {C('a'), C('b'), C(0), C(0x80), C(0xFF), C(0x8000), C(0xFFFF), C(0x6100), C(0x0100)};
    }

    // Texts of every length from 0 to 40; most units are 'a' or 'b', so needles
    // match often and fail late.
    static std::vector<Units> texts() {
        const Units abc = alphabet();
        std::vector<Units> out = {{}, {C('a')}, {C('a'), C('a'), C('b')}, Units(33, C('a'))};
        Lcg rng{7};
        for (unsigned len = 0; len <= 40; ++len) {
            Units t;
            for (unsigned i = 0; i < len; ++i)
                t.push_back(rng.next(3) != 0 ? abc[rng.next(2)]
                                             : abc[rng.next(unsigned(abc.size()))]);
            out.push_back(t);
        }
        return out;
    }

    // Needles and sets: fixed ones with zero and high units, and pieces of the
    // text (so that most searches have something to find).
    static std::vector<Units> needles(const Units& text, Lcg& rng) {
        const C hi = C(sizeof(C) == 1 ? 0x80 : 0x8000);
        std::vector<Units> out = {
            {},
            {C(0)},
            {C('a')},
            {C('b'), C('a')},
            {C('a'), C(0)},
            {C(0), C('b'), C(0)},
            {hi, C(0xFF)},
            {C('a'), C('a'), C('b')},
            {C(sizeof(C) == 1 ? 'a' : 0x6100)},
            {C(0xFF), C('b'), hi, C(0), C('a')},
        };
        for (int k = 0; k < 4 && !text.empty(); ++k) {
            const unsigned at = rng.next(unsigned(text.size()));
            const unsigned len = 1 + rng.next(unsigned(text.size() - at));
            out.emplace_back(text.begin() + at, text.begin() + at + len);
        }
        return out;
    }

    static S zub_of(const Units& u) { return S(u.data(), unsigned(u.size())); }
    static H host_of(const Units& u) { return H(u.begin(), u.end()); }
    // Zero-terminated copies, for the pointer forms (which stop at a zero unit).
    static Units terminated(Units u) {
        u.push_back(C(0));
        return u;
    }
    static std::vector<HC> host_terminated(const Units& u) {
        std::vector<HC> h(u.begin(), u.end());
        h.push_back(HC(0));
        return h;
    }

    // Every start the rules distinguish, and some that only a wrong width would.
    static std::vector<unsigned> starts(unsigned len) {
        std::vector<unsigned> out;
        for (unsigned p = 0; p <= len + 1; ++p)
            out.push_back(p);
        for (unsigned p : {0x7FFFFFFFu, 0x80000000u, kNpos - 1, kNpos})
            out.push_back(p);
        return out;
    }

    static std::string show(const Units& u) {
        std::ostringstream os;
        os << "[" << std::hex;
        for (C c : u)
            os << " " << unsigned(static_cast<typename std::make_unsigned<C>::type>(c));
        return os.str() + " ]";
    }

    // Reports a difference with its case; stops the test after a few so that one
    // fault does not bury the log.
    unsigned failures = 0;
    template <class What>
    void check(const Outcome& got, const Outcome& want, const What& what) {
        if (got == want)
            return;
        ADD_FAILURE() << what() << ": library " << got << ", host " << want;
        if (++failures >= 20)
            FAIL() << "stopping after 20 differences";
    }
};

using UnitTypes = ::testing::Types<char, unsigned short>;
TYPED_TEST_SUITE(Fixture, UnitTypes);

TYPED_TEST(Fixture, EverySearchOverloadAgreesWithTheHostString) {
    using F = TestFixture;
    using C = TypeParam;
    using S = typename F::S;
    using H = typename F::H;
    using HC = typename F::HC;
    Lcg rng{11};
    for (const auto& text : F::texts()) {
        const S s = F::zub_of(text);
        const H h = F::host_of(text);
        for (const auto& needle : F::needles(text, rng)) {
            const S zn = F::zub_of(needle);
            const H hn = F::host_of(needle);
            const auto zt = F::terminated(needle);
            const auto ht = F::host_terminated(needle);
            std::vector<HC> hu(needle.begin(), needle.end());
            hu.push_back(HC(0)); // data() stays non-null for the empty needle
            for (unsigned p : F::starts(unsigned(text.size()))) {
                const std::size_t hp = host_pos(p);
                auto where = [&](const char* form, unsigned n) {
                    return [&, form, n] {
                        return std::string(form) + " text " + F::show(text) + " needle " +
                               F::show(needle) + " pos " + std::to_string(p) + " n " +
                               std::to_string(n);
                    };
                };
                // The six families, each in its string, counted and pointer form.
#define FAMILY(fn)                                                                                 \
    this->check(zub_outcome([&] { return zub_result(s.fn(zn, p)); }),                              \
                host_outcome([&] { return host_result(h.fn(hn, hp)); }), where(#fn "(str)", 0));   \
    for (unsigned n = 0; n <= needle.size(); ++n)                                                  \
        this->check(zub_outcome([&] { return zub_result(s.fn(zt.data(), p, n)); }),                \
                    host_outcome([&] { return host_result(h.fn(hu.data(), hp, n)); }),             \
                    where(#fn "(ptr, n)", n));                                                     \
    this->check(zub_outcome([&] { return zub_result(s.fn(zt.data(), p)); }),                       \
                host_outcome([&] { return host_result(h.fn(ht.data(), hp)); }),                    \
                where(#fn "(ptr)", 0));
                FAMILY(find)
                FAMILY(rfind)
                FAMILY(find_first_of)
                FAMILY(find_last_of)
                FAMILY(find_first_not_of)
                FAMILY(find_last_not_of)
#undef FAMILY
                // A needle count beyond every text: nothing occurs, nothing is read.
                for (unsigned n : {0x80000000u, kNpos}) {
                    this->check(zub_outcome([&] { return zub_result(s.find(zt.data(), p, n)); }),
                                host_outcome([&] {
                                    return host_result(h.find(hu.data(), hp, host_pos(n)));
                                }),
                                where("find(ptr, n)", n));
                    this->check(zub_outcome([&] { return zub_result(s.rfind(zt.data(), p, n)); }),
                                host_outcome([&] {
                                    return host_result(h.rfind(hu.data(), hp, host_pos(n)));
                                }),
                                where("rfind(ptr, n)", n));
                }
            }
        }
        // The one-unit forms, for every unit of the alphabet.
        for (const C c : F::alphabet()) {
            const HC hc = HC(c);
            for (unsigned p : F::starts(unsigned(text.size()))) {
                const std::size_t hp = host_pos(p);
                auto where = [&](const char* form) {
                    return [&, form] {
                        return std::string(form) + " text " + F::show(text) + " unit " +
                               F::show({c}) + " pos " + std::to_string(p);
                    };
                };
#define UNIT_FORM(fn)                                                                              \
    this->check(zub_outcome([&] { return zub_result(s.fn(c, p)); }),                               \
                host_outcome([&] { return host_result(h.fn(hc, hp)); }), where(#fn "(unit)"));
                UNIT_FORM(find)
                UNIT_FORM(rfind)
                UNIT_FORM(find_first_of)
                UNIT_FORM(find_last_of)
                UNIT_FORM(find_first_not_of)
                UNIT_FORM(find_last_not_of)
#undef UNIT_FORM
            }
        }
    }
}

// Texts that are prefixes of one another and differ in units whose order a
// signed or byte-wise comparison gets wrong.
template <class C>
std::vector<std::vector<C>> compare_texts() {
    std::vector<std::vector<C>> out = {
        {},
        {C('a')},
        {C('a'), C('b')},
        {C('a'), C('b'), C(0)},
        {C('a'), C('b'), C(0), C('a')},
        {C('a'), C('b'), C(0x7F)},
        {C('a'), C('b'), C(0x80)},
        {C('a'), C('b'), C('b')},
        {C(0)},
        {C(0), C('a')},
        {C(0xFF)},
        {C(0x80), C('a')},
    };
    // Long enough for the wide compare's block-wise scan to pass equal blocks
    // before the difference.
    for (const unsigned last : {0x7Fu, sizeof(C) == 1 ? 0x80u : 0x0100u}) {
        out.emplace_back(40, C('a'));
        out.back().push_back(C(last));
    }
    if (sizeof(C) == 2) {
        out.push_back({C(0x00FF)});
        out.push_back({C(0x0100)});
        out.push_back({C('a'), C(0xFFFF)});
        out.push_back({C('a'), C(0x0001)});
        out.push_back({C(0x8000), C(0)});
    }
    return out;
}

// Positions and counts for compare: each boundary the rules name.
std::vector<unsigned> compare_positions(unsigned len) {
    std::vector<unsigned> out = {0, 1, len / 2, len, len + 1, kNpos};
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<unsigned> compare_counts(unsigned len) {
    std::vector<unsigned> out = {0, 1, len / 2 + 1, len, len + 1, kNpos};
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

TYPED_TEST(Fixture, EveryCompareOverloadAgreesWithTheHostStringInSign) {
    using F = TestFixture;
    using C = TypeParam;
    using S = typename F::S;
    using H = typename F::H;
    const auto texts = compare_texts<C>();
    for (const auto& a : texts) {
        const S sa = F::zub_of(a);
        const H ha = F::host_of(a);
        for (const auto& b : texts) {
            const S sb = F::zub_of(b);
            const H hb = F::host_of(b);
            const auto zt = F::terminated(b);
            const auto ht = F::host_terminated(b);
            auto where = [&](const std::string& form) {
                return [&, form] { return form + " " + F::show(a) + " with " + F::show(b); };
            };
            // The values themselves: the narrow string passes memcmp's value
            // through when the common units differ; otherwise, and always for the
            // wide string, the answer is exactly -1, 0 or +1.
            auto value_rule = [&](const C* x, unsigned nx, const C* y, unsigned ny, int got) {
                const unsigned k = std::min(nx, ny);
                if (sizeof(C) == 1 && k != 0 && std::memcmp(x, y, k) != 0)
                    EXPECT_EQ(got, std::memcmp(x, y, k)) << where("value")();
                else
                    EXPECT_TRUE(got == -1 || got == 0 || got == 1) << got << where("value")();
            };
            auto sgn = [](auto f) { return [f] { return sign(f()); }; };

            this->check(zub_outcome(sgn([&] { return sa.compare(sb); })),
                        host_outcome(sgn([&] { return ha.compare(hb); })), where("compare(str)"));
            this->check(zub_outcome(sgn([&] { return sa.compare(zt.data()); })),
                        host_outcome(sgn([&] { return ha.compare(ht.data()); })),
                        where("compare(ptr)"));
            value_rule(sa.c_str(), sa.size(), sb.c_str(), sb.size(), sa.compare(sb));

            for (unsigned p : compare_positions(unsigned(a.size()))) {
                for (unsigned n : compare_counts(unsigned(a.size()))) {
                    const std::size_t hp = host_pos(p), hn = host_pos(n);
                    const std::string at = " pos " + std::to_string(p) + " n " + std::to_string(n);
                    this->check(zub_outcome(sgn([&] { return sa.compare(p, n, sb); })),
                                host_outcome(sgn([&] { return ha.compare(hp, hn, hb); })),
                                where("compare(pos, n, str)" + at));
                    this->check(zub_outcome(sgn([&] { return sa.compare(p, n, zt.data()); })),
                                host_outcome(sgn([&] { return ha.compare(hp, hn, ht.data()); })),
                                where("compare(pos, n, ptr)" + at));
                    for (unsigned m : compare_positions(unsigned(b.size()))) {
                        if (m > b.size())
                            continue; // a count of units at the pointer, not a clamped one
                        this->check(
                            zub_outcome(sgn([&] { return sa.compare(p, n, zt.data(), m); })),
                            host_outcome(sgn([&] { return ha.compare(hp, hn, ht.data(), m); })),
                            where("compare(pos, n, ptr, m)" + at + " m " + std::to_string(m)));
                        if (p <= a.size()) {
                            const unsigned part = std::min<unsigned>(n, unsigned(a.size()) - p);
                            value_rule(sa.c_str() + p, part, zt.data(), m,
                                       sa.compare(p, n, zt.data(), m));
                        }
                    }
                    // Both parts are cut independently: every part of b against
                    // the parts of a that start at 0 or run to the end is enough.
                    if (p != 0 && n != kNpos)
                        continue;
                    for (unsigned p2 : compare_positions(unsigned(b.size())))
                        for (unsigned n2 : compare_counts(unsigned(b.size())))
                            this->check(
                                zub_outcome(sgn([&] { return sa.compare(p, n, sb, p2, n2); })),
                                host_outcome(sgn([&] {
                                    return ha.compare(hp, hn, hb, host_pos(p2), host_pos(n2));
                                })),
                                where("compare(pos, n, str, pos2, n2)" + at + " pos2 " +
                                      std::to_string(p2) + " n2 " + std::to_string(n2)));
                }
            }
        }
    }
}

TYPED_TEST(Fixture, RelationalOperatorsAgreeWithTheHostString) {
    using F = TestFixture;
    using C = TypeParam;
    using S = typename F::S;
    using H = typename F::H;
    const auto texts = compare_texts<C>();
    for (const auto& a : texts) {
        const S sa = F::zub_of(a);
        const H ha = F::host_of(a);
        const auto za = F::terminated(a);
        const auto hza = F::host_terminated(a);
        for (const auto& b : texts) {
            const S sb = F::zub_of(b);
            const H hb = F::host_of(b);
            const auto zb = F::terminated(b);
            const auto hzb = F::host_terminated(b);
            auto where = [&](const char* op) {
                return [&, op] { return std::string(op) + " " + F::show(a) + " , " + F::show(b); };
            };
#define RELATION(op)                                                                               \
    this->check(zub_outcome([&] { return sa op sb; }), host_outcome([&] { return ha op hb; }),     \
                where("str " #op " str"));                                                         \
    this->check(zub_outcome([&] { return za.data() op sb; }),                                      \
                host_outcome([&] { return hza.data() op hb; }), where("ptr " #op " str"));         \
    this->check(zub_outcome([&] { return sa op zb.data(); }),                                      \
                host_outcome([&] { return ha op hzb.data(); }), where("str " #op " ptr"));
            RELATION(==)
            RELATION(!=)
            RELATION(<)
            RELATION(>)
            RELATION(<=)
            RELATION(>=)
#undef RELATION
        }
    }
}

TYPED_TEST(Fixture, ConcatenationAgreesWithTheHostStringAndLeavesTheOperands) {
    using F = TestFixture;
    using C = TypeParam;
    using S = typename F::S;
    using H = typename F::H;
    using HC = typename F::HC;
    const auto texts = compare_texts<C>();
    for (const auto& a : texts) {
        const S sa = F::zub_of(a);
        const H ha = F::host_of(a);
        const auto za = F::terminated(a);
        const auto hza = F::host_terminated(a);
        for (const auto& b : texts) {
            const S sb = F::zub_of(b);
            const H hb = F::host_of(b);
            const auto zb = F::terminated(b);
            const auto hzb = F::host_terminated(b);
            auto same = [&](const S& got, const H& want, const char* form) {
                EXPECT_EQ(probe::to_host<C>(got), want)
                    << form << " " << F::show(a) << " + " << F::show(b);
                EXPECT_EQ(got.c_str()[got.size()], C(0)) << form;
            };
            same(sa + sb, ha + hb, "str + str");
            same(za.data() + sb, hza.data() + hb, "ptr + str");
            same(sa + zb.data(), ha + hzb.data(), "str + ptr");
            for (const C c : F::alphabet()) {
                same(c + sb, HC(c) + hb, "unit + str");
                same(sa + c, ha + HC(c), "str + unit");
            }
            EXPECT_EQ(probe::to_host<C>(sa), ha);
            EXPECT_EQ(probe::to_host<C>(sb), hb);
        }
    }
}

} // namespace
