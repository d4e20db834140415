// SPDX-License-Identifier: BSL-1.0
// Text results of access, editing, resizing and assignment held against the host's
// string of the same unit width, over generated cases: texts with 0 units and high
// units, every starting state of the storage, positions 0 ... L + 1 and npos,
// counts from 0 to npos, and sources that are other strings, this string itself, a
// string sharing its block, or arrays inside any of them. Each case compares the
// text, the value returned and the kind of exception raised; the storage rules
// themselves are the table tests' business.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/probe.h"
#include "support/raised.h"

namespace {

using probe::npos;
using probe::Raised;

// One side of a case: the string edited, its sources and the arguments, in the
// side's own types. The same operation code runs on both sides.
template <class S, bool Host>
struct Side {
    using string_type = S;
    using unit = typename S::value_type;
    using size_type = typename S::size_type;
    // Generic row code reads this at compile time to leave out a call that is undefined for the
    // host's string but defined for the library's.
    static constexpr bool host = Host;

    S& s;
    const S& src;    // a string source: another string, s itself, or one sharing s's block
    const unit* arr; // an array inside src's text (zero-terminated there)
    size_type an;    // units of arr, all inside src
    unit ch;
    size_type pos, m, spos, n;
    size_type last; // iterator forms: [pos, last) inside s
    S extra;        // a text result besides s (substr, copy, walks)
};

// Turns the reference returned by an edit into a number the two sides can agree on: 0 when it is
// the edited string itself, -1 when it is some other object, such as a copy.
template <class X>
long long same(X& x, const typename X::string_type& r) {
    return &r == &x.s ? 0 : -1;
}
// Iterators of the two string types cannot be compared, so a returned iterator becomes a distance
// from the start. begin() is asked for after the edit, so the distance also holds when the edit
// reallocated.
template <class X, class It>
long long offset(X& x, It it) {
    return static_cast<long long>(it - x.s.begin());
}
// Going through the unsigned type compares units by their bits. A char of 0xCD gives 205 on both
// sides, whether or not plain char is signed.
template <class U>
long long value(U u) {
    return static_cast<long long>(static_cast<std::make_unsigned_t<U>>(u));
}

// What a row draws from the generator.
enum Uses : unsigned {
    POS = 1,    // pos: 0 ... L + 1 and npos
    ITER = 2,   // pos as an iterator: 0 ... L only
    CUT = 4,    // m: the count to remove (with ITER: last = min(pos + m, L))
    STR = 8,    // a whole string source
    PART = 16,  // a string source with spos and n
    ARRAY = 32, // arr and an inside a source
    CSTR = 64,  // arr inside a source, measured to its terminator
    NUM = 128,  // n: counts 0 ... npos (fill counts, substr and copy counts)
};

// Holds one operation in two forms, one per side. The uses flags tell check() which arguments to
// vary, and arguments that are not drawn stay at 0.
template <class C>
struct Row {
    using ZSide = Side<zub::basic_string<C>, false>;
    using HSide = Side<probe::Host<C>, true>;
    const char* name;
    unsigned uses;
    std::function<long long(ZSide&)> zub;
    std::function<long long(HSide&)> host;
};

// The generic lambda is stored twice and instantiated once with each Side type, so the two strings
// cannot drift into running different operations.
template <class C, class F>
Row<C> row(const char* name, unsigned uses, F f) {
    return Row<C>{name, uses, f, f};
}

// Each lambda reduces its result to a long long: 0 from same() for a returned reference, an offset
// for a returned iterator, or a plain 0 where the result is not compared. Effects on the text are
// picked up afterwards from x.s.
template <class C>
std::vector<Row<C>> editing_rows() {
    return {
        row<C>("append(str)", STR, [](auto& x) { return same(x, x.s.append(x.src)); }),
        row<C>("operator+=(str)", STR, [](auto& x) { return same(x, x.s += x.src); }),
        row<C>("append(str, spos, n)", PART,
               [](auto& x) { return same(x, x.s.append(x.src, x.spos, x.n)); }),
        row<C>("append(s, n)", ARRAY, [](auto& x) { return same(x, x.s.append(x.arr, x.an)); }),
        row<C>("append(s)", CSTR, [](auto& x) { return same(x, x.s.append(x.arr)); }),
        row<C>("operator+=(s)", CSTR, [](auto& x) { return same(x, x.s += x.arr); }),
        row<C>("append(n, ch)", NUM, [](auto& x) { return same(x, x.s.append(x.n, x.ch)); }),
        row<C>("operator+=(ch)", 0, [](auto& x) { return same(x, x.s += x.ch); }),
        row<C>("append(first, last)", ARRAY,
               [](auto& x) { return same(x, x.s.append(x.arr, x.arr + x.an)); }),

        row<C>("insert(pos, str)", POS | STR,
               [](auto& x) { return same(x, x.s.insert(x.pos, x.src)); }),
        row<C>("insert(pos, str, spos, n)", POS | PART,
               [](auto& x) { return same(x, x.s.insert(x.pos, x.src, x.spos, x.n)); }),
        row<C>("insert(pos, s, n)", POS | ARRAY,
               [](auto& x) { return same(x, x.s.insert(x.pos, x.arr, x.an)); }),
        row<C>("insert(pos, s)", POS | CSTR,
               [](auto& x) { return same(x, x.s.insert(x.pos, x.arr)); }),
        row<C>("insert(pos, n, ch)", POS | NUM,
               [](auto& x) { return same(x, x.s.insert(x.pos, x.n, x.ch)); }),
        row<C>("insert(it, ch)", ITER,
               [](auto& x) { return offset(x, x.s.insert(x.s.begin() + x.pos, x.ch)); }),
        row<C>("insert(it, n, ch)", ITER | NUM,
               [](auto& x) {
                   x.s.insert(x.s.begin() + x.pos, x.n, x.ch);
                   return 0LL;
               }),
        row<C>("insert(it, first, last)", ITER | ARRAY,
               [](auto& x) {
                   // arr was taken before this begin(). Should begin() give a shared s a block of
                   // its own, arr still points into the old one, which the other owner keeps alive
                   // for the whole case.
                   x.s.insert(x.s.begin() + x.pos, x.arr, x.arr + x.an);
                   return 0LL;
               }),

        row<C>("erase(pos, n)", POS | CUT, [](auto& x) { return same(x, x.s.erase(x.pos, x.m)); }),
        row<C>("erase(it)", ITER,
               [](auto& x) {
                   // Erasing at the end removes nothing here; the host leaves it undefined.
                   if constexpr (std::decay_t<decltype(x)>::host) {
                       // The host side answers with the offset of the end and changes nothing,
                       // which is what the library must then match: for five units and pos 5,
                       // value 5 and the same text. The cast gives both return statements the same
                       // deduced type.
                       if (x.pos == x.s.size())
                           return static_cast<long long>(x.pos);
                   }
                   return offset(x, x.s.erase(x.s.begin() + x.pos));
               }),
        row<C>("erase(first, last)", ITER | CUT,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return offset(x, x.s.erase(first, x.s.begin() + x.last));
               }),

        row<C>("replace(pos, m, str)", POS | CUT | STR,
               [](auto& x) { return same(x, x.s.replace(x.pos, x.m, x.src)); }),
        row<C>("replace(pos, m, str, spos, n)", POS | CUT | PART,
               [](auto& x) { return same(x, x.s.replace(x.pos, x.m, x.src, x.spos, x.n)); }),
        row<C>("replace(pos, m, s, n)", POS | CUT | ARRAY,
               [](auto& x) { return same(x, x.s.replace(x.pos, x.m, x.arr, x.an)); }),
        row<C>("replace(pos, m, s)", POS | CUT | CSTR,
               [](auto& x) { return same(x, x.s.replace(x.pos, x.m, x.arr)); }),
        row<C>("replace(pos, m, n, ch)", POS | CUT | NUM,
               [](auto& x) { return same(x, x.s.replace(x.pos, x.m, x.n, x.ch)); }),
        row<C>("replace(first, last, str)", ITER | CUT | STR,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return same(x, x.s.replace(first, x.s.begin() + x.last, x.src));
               }),
        row<C>("replace(first, last, s, n)", ITER | CUT | ARRAY,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return same(x, x.s.replace(first, x.s.begin() + x.last, x.arr, x.an));
               }),
        row<C>("replace(first, last, s)", ITER | CUT | CSTR,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return same(x, x.s.replace(first, x.s.begin() + x.last, x.arr));
               }),
        row<C>("replace(first, last, n, ch)", ITER | CUT | NUM,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return same(x, x.s.replace(first, x.s.begin() + x.last, x.n, x.ch));
               }),
        row<C>("replace(first, last, first2, last2)", ITER | CUT | ARRAY,
               [](auto& x) {
                   auto first = x.s.begin() + x.pos;
                   return same(x, x.s.replace(first, x.s.begin() + x.last, x.arr, x.arr + x.an));
               }),
    };
}

// Collects the visited units in a separate string, because x.s is being walked, and leaves them in
// extra for the comparison. It needs only !=, ++ and dereferencing, so it serves forward, reverse
// and const iterators alike.
template <class X, class It>
void walk(X& x, It from, It to) {
    typename X::string_type out;
    for (; from != to; ++from)
        out += *from;
    x.extra = out;
}

// at() draws positions past the end to compare the exceptions raised. The subscript rows use ITER
// although they take an index, because that limits pos to 0 ... L, where the host defines the
// result; at L both must read the zero terminator.
template <class C>
std::vector<Row<C>> access_rows() {
    return {
        row<C>("at(pos)", POS, [](auto& x) { return value(x.s.at(x.pos)); }),
        row<C>("at(pos) const", POS, [](auto& x) { return value(std::as_const(x.s).at(x.pos)); }),
        row<C>("operator[](pos)", ITER, [](auto& x) { return value(x.s[x.pos]); }),
        row<C>("operator[](pos) const", ITER,
               [](auto& x) { return value(std::as_const(x.s)[x.pos]); }),
        row<C>("copy(dest, n, pos)", POS | NUM,
               [](auto& x) {
                   using U = typename std::decay_t<decltype(x)>::unit;
                   // The buffer is longer than the longest target text of 31 units, so even a
                   // count of npos cannot overrun it and at least 17 filler units remain.
                   std::vector<U> dest(48, U(0x5A)); // what copy must leave alone shows
                   const long long n = x.s.copy(dest.data(), x.n, x.pos);
                   // The whole buffer is kept, not just the n units copied, so a terminator or
                   // stray unit written after them makes the two sides differ.
                   x.extra.assign(dest.data(), dest.size());
                   return n;
               }),
        row<C>("substr(pos, n)", POS | NUM,
               [](auto& x) {
                   x.extra = x.s.substr(x.pos, x.n);
                   return 0LL;
               }),
        row<C>("begin() to end()", 0,
               [](auto& x) {
                   walk(x, x.s.begin(), x.s.end());
                   return 0LL;
               }),
        row<C>("begin() const to end() const", 0,
               [](auto& x) {
                   // std::as_const selects the const overloads. Called on x.s directly, the
                   // non-const ones would run and this row would repeat the one for begin() to
                   // end().
                   walk(x, std::as_const(x.s).begin(), std::as_const(x.s).end());
                   return 0LL;
               }),
        row<C>("rbegin() to rend()", 0,
               [](auto& x) {
                   walk(x, x.s.rbegin(), x.s.rend());
                   return 0LL;
               }),
        row<C>("rbegin() const to rend() const", 0,
               [](auto& x) {
                   walk(x, std::as_const(x.s).rbegin(), std::as_const(x.s).rend());
                   return 0LL;
               }),
    };
}

// resize and reserve take their size from pos, which gives them lengths around the current one:
// for 31 units also 30, and 32, which no longer fits the block. npos must raise the same kind of
// exception on both sides.
template <class C>
std::vector<Row<C>> assignment_rows() {
    return {
        row<C>("resize(n, ch)", POS,
               [](auto& x) {
                   x.s.resize(x.pos, x.ch);
                   return 0LL;
               }),
        row<C>("resize(n)", POS,
               [](auto& x) {
                   x.s.resize(x.pos);
                   return 0LL;
               }),
        row<C>("reserve(n)", POS,
               [](auto& x) {
                   x.s.reserve(x.pos);
                   return 0LL;
               }),
        row<C>("operator=(str)", STR, [](auto& x) { return same(x, x.s = x.src); }),
        row<C>("assign(str)", STR, [](auto& x) { return same(x, x.s.assign(x.src)); }),
        row<C>("assign(str, spos, n)", PART,
               [](auto& x) { return same(x, x.s.assign(x.src, x.spos, x.n)); }),
        row<C>("assign(s, n)", ARRAY, [](auto& x) { return same(x, x.s.assign(x.arr, x.an)); }),
        row<C>("assign(s)", CSTR, [](auto& x) { return same(x, x.s.assign(x.arr)); }),
        row<C>("operator=(s)", CSTR, [](auto& x) { return same(x, x.s = x.arr); }),
        row<C>("assign(n, ch)", NUM, [](auto& x) { return same(x, x.s.assign(x.n, x.ch)); }),
        row<C>("operator=(ch)", 0, [](auto& x) { return same(x, x.s = x.ch); }),
        row<C>("assign(first, last)", ARRAY,
               [](auto& x) { return same(x, x.s.assign(x.arr, x.arr + x.an)); }),
    };
}

// The generated material.

template <class C>
C high(unsigned k) { // units with the top bit set
    // With k = 77 a one-byte unit becomes 0x80 + 77 = 0xCD. A two-byte unit becomes 0x8000 + 38423
    // % 0x8000 = 0x9617, where the multiplier spreads small values of k over the upper half of the
    // range. Such units show sign extension and truncation.
    return static_cast<C>(sizeof(C) == 1 ? 0x80 + k % 128 : 0x8000 + (k * 0x1F3) % 0x8000);
}

// Builds the same text on each run from its length and seed. Length 5 with seed 0 gives k = 0, 7,
// 14, 21, 28 and so the units 0, 'h', 'o', high(21), 'c'. The test for 5 comes first, so a k
// divisible by both 5 and 3 becomes a 0 unit.
template <class C>
probe::Host<C> pattern(unsigned length, unsigned seed) {
    probe::Host<C> h;
    for (unsigned i = 0; i < length; ++i) {
        const unsigned k = i * 7 + seed;
        const C u = k % 5 == 0 ? C(0) : k % 3 == 0 ? high<C>(k) : C('a' + k % 26);
        h.push_back(static_cast<typename probe::Host<C>::value_type>(u));
    }
    return h;
}

// The values index target_names and target_text, so all three must keep one order. none and
// emptied have the same text and differ only in whether the library's string owns a block.
enum Target { none, emptied, five, full, target_count };
// The order matters here as well. It matches source_names and source_text, and check() runs from
// empty_src up to source_count, so no_source has to stay in front.
enum Source { no_source, empty_src, short_src, long_src, self_src, twin_src, source_count };

const char* const target_names[] = {"no storage", "emptied", "5 units", "31 units (full)"};
using probe::State;
const State starts[] = {State::sole, State::shared, State::frozen};
const char* const source_names[] = {"-", "empty", "4 units", "40 units", "itself", "a sharer"};

template <class C>
const probe::Host<C>& target_text(int t) {
    // The texts are built once per unit type and returned by reference, so the many cases do not
    // generate them again.
    static const probe::Host<C> texts[] = {{}, {}, pattern<C>(5, 0), pattern<C>(31, 3)};
    return texts[t];
}

template <class C>
const probe::Host<C>& source_text(int src) {
    // The last two entries only fill the places of self_src and twin_src, whose text is that of
    // the target and is not looked up here.
    static const probe::Host<C> texts[] = {{}, {}, pattern<C>(4, 11), pattern<C>(40, 5), {}, {}};
    return texts[src];
}

std::vector<unsigned> positions(unsigned length) {
    // For length 5 this gives 0, 1, 2, 4, 5, 6 and npos. For length 0 the unsigned length - 1
    // wraps round to npos, and after removing duplicates 0, 1 and npos remain.
    std::vector<unsigned> p = {0, 1, length / 2, length - 1, length, length + 1, npos};
    // std::unique drops only neighbouring duplicates, so the values have to be sorted first.
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    return p;
}

// Counts of units to put in, and (without 31, which the texts make "to the end"
// anyway) counts to remove.
constexpr unsigned counts[] = {0, 1, 3, 31, npos};
constexpr unsigned cut_counts[] = {0, 1, 3, npos};

struct Case {
    int target;
    State state;
    int source;
    unsigned pos, m, spos, n, an, last;
};

std::string describe(const Case& c) {
    std::string d = std::string(target_names[c.target]) + ", " + probe::name(c.state);
    if (c.source != no_source)
        d += std::string(", source ") + source_names[c.source];
    d += ", pos " + std::to_string(c.pos) + ", m " + std::to_string(c.m) + ", spos " +
         std::to_string(c.spos) + ", n " + std::to_string(c.n) + ", an " + std::to_string(c.an) +
         ", last " + std::to_string(c.last);
    return d;
}

// Holds all that is compared between the sides. When an operation raises, value keeps its 0 on
// both sides, so only the kind of exception and the texts decide.
template <class H>
struct Outcome {
    Raised raised = Raised::nothing;
    long long value = 0;
    H text, extra;
};

template <class C>
class Differential : public ::testing::Test {
protected:
    using Z = zub::basic_string<C>;
    using H = probe::Host<C>;
    using HU = typename H::value_type;

    // The host's size_type may be wider than unsigned, where the library's npos would be just a
    // large number. Passed on as it is, resize would try to build a string of that length instead
    // of raising.
    static typename H::size_type host_size(unsigned v) { return v == npos ? H::npos : v; }

    // Runs one case on the library's string, with the storage state set up first.
    Outcome<H> run_zub(const Row<C>& row, const Case& c, std::string& broken) {
        const H& text = target_text<C>(c.target);
        Z s = probe::from_host<C>(text);
        if (c.target == emptied) {
            s = probe::make<Z>("ab");
            s.erase(0, npos); // an empty text that keeps its block
        }
        // Lives until the end of the function, so in a shared case the block has a second owner
        // during the operation and can be checked afterwards.
        Z keeper;
        if (c.state == State::shared)
            keeper = s;
        else if (c.state == State::frozen)
            s.begin();
        const Z fixed = probe::from_host<C>(source_text<C>(c.source));
        Z twin;
        // Copied after the state has been set up, so twin really shares unless s is frozen, in
        // which case it gets its own units. With a sole start, twin itself makes the block shared;
        // with a shared start, the block has three owners.
        if (c.source == twin_src)
            twin = s;
        // All three operands are lvalues, so src refers to the chosen string and is not a copy.
        // The case where the source is the string itself depends on this.
        const Z& src = c.source == self_src ? s : c.source == twin_src ? twin : fixed;
        // Taken last, once begin() and the copies have settled which block s owns. A spos past the
        // end occurs only in rows that do not use arr, and the fallback to 0 keeps the pointer
        // inside the text there.
        const C* arr = src.c_str() + (c.spos <= src.size() ? c.spos : 0);

        Outcome<H> out;
        typename Row<C>::ZSide x{s,   src,    arr, c.an,   high<C>(77), c.pos,
                                 c.m, c.spos, c.n, c.last, Z()};
        out.raised = probe::raised_by([&] { out.value = row.zub(x); });
        // Read whether or not the operation raised, so an edit that fails must also leave the same
        // text as the host's.
        out.text = probe::to_host(s);
        out.extra = probe::to_host(x.extra);

        // The invariants of the object, and no change to whoever shared the block.
        if (s.c_str()[s.size()] != 0)
            broken += " [no terminator]";
        if (s.size() > s.capacity())
            broken += " [length above capacity]";
        // A string without a block has nowhere to keep a length, so both numbers must be 0.
        if (!probe::has_storage(s) && (s.size() != 0 || s.capacity() != 0))
            broken += " [length without storage]";
        // The keeper held the target's text before the operation, so a write into the shared block
        // without unsharing shows here, even when s itself has the right result.
        if (c.state == State::shared && probe::to_host(keeper) != text)
            broken += " [the string it shared with changed]";
        if (c.source == twin_src && probe::to_host(twin) != text)
            broken += " [the sharing source changed]";
        return out;
    }

    // Storage states mean nothing to the host, so c.state is ignored, an emptied target is simply
    // an empty string, and twin is an ordinary copy. The sources and the offset of arr are chosen
    // by the same rules as in run_zub.
    Outcome<H> run_host(const Row<C>& row, const Case& c) {
        H s = target_text<C>(c.target);
        const H& fixed = source_text<C>(c.source);
        const H twin = s;
        const H& src = c.source == self_src ? s : c.source == twin_src ? twin : fixed;
        const HU* arr = src.c_str() + (c.spos <= src.size() ? c.spos : 0);

        Outcome<H> out;
        typename Row<C>::HSide x{s,
                                 src,
                                 arr,
                                 c.an,
                                 static_cast<HU>(high<C>(77)),
                                 host_size(c.pos),
                                 host_size(c.m),
                                 host_size(c.spos),
                                 host_size(c.n),
                                 c.last,
                                 H()};
        out.raised = probe::raised_by([&] { out.value = row.host(x); });
        out.text = s;
        out.extra = x.extra;
        return out;
    }

    // Every case the row draws, through both strings.
    void check(const Row<C>& row) {
        unsigned failures = 0;
        const auto each = [&](const Case& c) {
            std::string broken;
            const Outcome<H> z = run_zub(row, c, broken);
            const Outcome<H> h = run_host(row, c);
            // A broken invariant fails the case even when both sides agree on the results.
            if (z.raised == h.raised && z.value == h.value && z.text == h.text &&
                z.extra == h.extra && broken.empty())
                return;
            // Only the first ten differences are reported in full, while the counting goes on.
            // With 25 differing cases, ten are described and the closing message adds that 15 more
            // differ.
            if (++failures > 10)
                return;
            ADD_FAILURE() << row.name << " on " << describe(c) << ": raised " << name(z.raised)
                          << " (host " << name(h.raised) << "), value " << z.value << " (host "
                          << h.value << "), text " << (z.text == h.text ? "same" : "differs")
                          << ", extra " << (z.extra == h.extra ? "same" : "differs") << broken;
        };
        const unsigned u = row.uses;
        const bool sourced = (u & (STR | PART | ARRAY | CSTR)) != 0;
        for (int t = 0; t < target_count; ++t) {
            const unsigned length = static_cast<unsigned>(target_text<C>(t).size());
            // A single 0 lets the loop below run once for rows that take no position. cuts and
            // from have the same default.
            std::vector<unsigned> at = {0};
            if (u & (POS | ITER))
                at = positions(length);
            // Forming an iterator past the end is undefined, so L + 1 and npos are dropped here.
            // Rows with POS keep them to compare the exceptions.
            if (u & ITER)
                at.erase(
                    std::remove_if(at.begin(), at.end(), [&](unsigned p) { return p > length; }),
                    at.end());
            const std::vector<unsigned> cuts =
                u & CUT ? std::vector<unsigned>(std::begin(cut_counts), std::end(cut_counts))
                        : std::vector<unsigned>{0};
            // All starting states are combined with all sources. A row without a source makes one
            // pass with no_source; the others go from empty_src to twin_src.
            for (const State st : starts)
                for (int src = sourced ? empty_src : no_source;
                     src < (sourced ? source_count : no_source + 1); ++src) {
                    // When the source is the string itself or its sharer, it is as long as the
                    // target, and the placeholder texts must not be measured.
                    const unsigned slen = src == self_src || src == twin_src
                                              ? length
                                              : static_cast<unsigned>(source_text<C>(src).size());
                    std::vector<unsigned> from = {0};
                    if (u & (PART | ARRAY | CSTR))
                        from = positions(slen);
                    // An array has to begin inside the source, at its terminator at the latest.
                    // PART rows keep the positions beyond, since the string is expected to refuse
                    // them itself.
                    if (u & (ARRAY | CSTR))
                        from.erase(std::remove_if(from.begin(), from.end(),
                                                  [&](unsigned p) { return p > slen; }),
                                   from.end());
                    for (unsigned pos : at)
                        for (unsigned spos : from) {
                            // Past a refused position the counts make no difference.
                            const bool refused =
                                ((u & POS) && pos > length) || ((u & PART) && spos > slen);
                            for (unsigned m : cuts) {
                                // 0ULL widens the sum before m is added. With pos 2, m npos and a
                                // 32-bit unsigned, the sum is 4294967297 and is cut to the length;
                                // in unsigned it would wrap to 1 and put last before pos.
                                const unsigned last =
                                    u & ITER ? static_cast<unsigned>(std::min<unsigned long long>(
                                                   0ULL + pos + m, length))
                                             : 0;
                                if (u & ARRAY) {
                                    std::vector<unsigned> ans;
                                    ans.reserve(std::size(counts));
                                    // The counts are cut to the units left after spos, so arr + an
                                    // stays inside the source. With slen 5 and spos 4, the five
                                    // counts become 0, 1, 1, 1, 1, and only 0 and 1 are run.
                                    for (unsigned n : counts)
                                        ans.push_back(std::min(n, slen - spos));
                                    std::sort(ans.begin(), ans.end());
                                    ans.erase(std::unique(ans.begin(), ans.end()), ans.end());
                                    for (unsigned an : ans)
                                        each({t, st, src, pos, m, spos, 0, an, last});
                                } else if (u & (PART | NUM)) {
                                    for (unsigned n : counts) {
                                        each({t, st, src, pos, m, spos, n, 0, last});
                                        // The break comes after the call, so a refused position is
                                        // still tried once, with n = 0. This shows that the
                                        // position is checked even when there is nothing to insert
                                        // or copy.
                                        if (refused)
                                            break;
                                    }
                                } else {
                                    each({t, st, src, pos, m, spos, 0, 0, last});
                                }
                                // The same shortcut for the counts to remove: a refused position
                                // runs only with the first cut, m = 0.
                                if (refused)
                                    break;
                            }
                        }
                }
        }
        if (failures > 10)
            ADD_FAILURE() << row.name << ": " << failures - 10 << " more cases differ";
    }
};

using UnitTypes = ::testing::Types<char, unsigned short>;
// One-byte and two-byte units run through the same cases, so an edit that mixes up units and bytes
// differs for the wider type.
TYPED_TEST_SUITE(Differential, UnitTypes);

TYPED_TEST(Differential, EditingMatchesTheHostString) {
    for (const Row<TypeParam>& r : editing_rows<TypeParam>())
        this->check(r);
}

// These operations should leave the text alone, and since check() also compares it, an access that
// changed the string would fail as well.
TYPED_TEST(Differential, AccessMatchesTheHostString) {
    for (const Row<TypeParam>& r : access_rows<TypeParam>())
        this->check(r);
}

TYPED_TEST(Differential, ResizeAndAssignmentMatchTheHostString) {
    for (const Row<TypeParam>& r : assignment_rows<TypeParam>())
        this->check(r);
}

} // namespace
