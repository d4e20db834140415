// SPDX-License-Identifier: BSL-1.0
// Differential fuzzing of the strings against a storage model (string_model.h).
//
// The input is a sequence of steps over three narrow and three wide strings, plus
// a crowd of copies that can push a block to its sharing limit. Each step is one
// library call (or a short composition: construct and swap in, concatenate),
// decoded from the input and run with the same code on the library's strings and
// on the model's. After every step the two must agree on what was raised, on the
// call's result, and for every string on its text, length, capacity, storage,
// share count, which strings hold the same block, and whether a string still
// holds the block it had. A disagreement prints the step and aborts.
//
// Step encoding: one byte picks the operation, one byte the world (narrow or
// wide), the edited string, the source string and three variant bits; further
// bytes give the operation's positions, counts and units (Draw below). A missing
// byte reads as 0. Set ZUB_FUZZ_TRACE=1 to print every step as it runs, with
// what it raised and returned, or that the model refused it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "string_model.h"
#include "support/probe.h"
#include "support/raised.h"

namespace {

// The comparison of the two sides after each step needs no coverage feedback, and
// its instrumented compares would cost most of the time of a step.
#if defined(__clang__)
#define UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define UNTRACED
#endif

using probe::npos;
using probe::Raised;
constexpr unsigned kPool = 3;
constexpr unsigned kCrowd = 300; // enough copies for a block's last share and beyond
constexpr unsigned kSteps = 512;

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
    bool done() const { return p_ == end_; }
    unsigned next() { return p_ == end_ ? 0 : *p_++; }

private:
    const uint8_t* p_;
    const uint8_t* end_;
};

// The arguments of one step. The first side to run reads them from the input
// and records them; the second replays the record, so both get the same values
// even where a value depends on a length.
class Draw {
public:
    Draw(Bytes& in, unsigned max, std::vector<unsigned>& values)
        : in_(in), max_(max), values_(values) {
        values_.clear();
    }

    void replay() {
        replaying_ = true;
        next_ = 0;
    }
    bool diverged() const { return diverged_ || (replaying_ && next_ != values_.size()); }

    unsigned byte() {
        return take([&] { return in_.next(); });
    }
    // A position or count around a reference length: small values, values near
    // the reference (at, just below, just past), the capacity steps, npos and the
    // largest lengths, the values where the length checks flip, or any value up
    // to the reference.
    unsigned num(unsigned ref) {
        return take([&] {
            static const unsigned steps[] = {
                31,         32,         63,         64,         95,         96,        127,
                128,        253,        254,        255,        256,        2047,      2048,
                0x7FFFFFFD, 0x7FFFFFFE, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFD, 0xFFFFFFFE};
            const unsigned b = in_.next(), low = b & 31;
            switch (b >> 5) {
            case 0:
                return low;
            case 1:
                return ref >= low ? ref - low : 0;
            case 2:
                return ref + low;
            case 3:
                return npos - low;
            case 4:
                return low < 16 ? max_ + 1 - low : npos - ref - (low - 16);
            case 5:
                return steps[low % (sizeof steps / sizeof steps[0])];
            default:
                return (in_.next() | in_.next() << 8) % (ref + 1);
            }
        });
    }
    // A position from 0 to len.
    unsigned index(unsigned len) { return std::min(num(len), len); }
    // A count of units at a position with rest units behind it (the terminator
    // may be one of them), or a count so large that the call must fail or be
    // refused before it reads a unit.
    unsigned span(unsigned rest) {
        const unsigned n = num(rest);
        return n <= rest + 1 || n >= 0x7FFF0000 ? n : rest;
    }
    unsigned span_within(unsigned rest) { return std::min(num(rest), rest + 1); }
    // A unit: mostly from a small alphabet, so that searches find something.
    unsigned unit() {
        return take([&] {
            static const unsigned units[] = {'a',  'b', 'c', 0,     'a',    'b',    0x7F,   0x80,
                                             0xFF, 'a', 'b', 0x100, 0x7FFF, 0x8000, 0xFFFF, 'A'};
            return units[in_.next() & 15];
        });
    }

private:
    template <class F>
    unsigned take(F read) {
        if (!replaying_) {
            values_.push_back(read());
            return values_.back();
        }
        if (next_ == values_.size()) {
            diverged_ = true;
            return 0;
        }
        return values_[next_++];
    }

    Bytes& in_;
    unsigned max_;
    std::vector<unsigned>& values_;
    std::size_t next_ = 0;
    bool replaying_ = false;
    bool diverged_ = false;
};

enum Op : unsigned {
    assign_whole,
    assign_part,
    assign_array,
    assign_pointer,
    assign_fill,
    assign_range,
    construct_swap,
    append_string,
    append_array,
    append_fill,
    append_range,
    insert_string,
    insert_array,
    insert_fill,
    insert_it_unit,
    insert_it_fill,
    insert_it_range,
    erase_pos,
    erase_it,
    erase_it_range,
    replace_string,
    replace_array,
    replace_fill,
    replace_it,
    replace_it_range,
    resize,
    reserve,
    swap,
    iterators,
    element,
    copy,
    substr,
    concatenate,
    search,
    compare,
    queries,
    crowd_push,
    crowd_pop,
    op_count
};

template <class Str>
struct World {
    Str pool[kPool];
    std::deque<Str> crowd;
};

template <class P, class Str>
long long offset(const Str& s, P p) {
    return p == nullptr ? -1 : static_cast<long long>(p - s.c_str());
}

// One step, the same code for the library's strings and the model's: the
// strings it works on, its arguments, and one function for each family of
// operations, which the table below picks by the operation.
template <class Str>
struct Call {
    using U = typename Str::value_type;

    unsigned op, v;
    Str& s;
    Str& src; // may be s itself
    std::deque<Str>& crowd;
    Draw& d;
    const unsigned len = s.size(), slen = src.size();

    U unit() const { return static_cast<U>(d.unit()); }
    // Units inside the source, as an array. A count too large for the source
    // comes with units outside every string: a source inside the edited string
    // must hold its count of units.
    const U* array(unsigned& n) const {
        const unsigned at = d.index(slen);
        n = d.span(slen - at);
        static const U outside[1] = {};
        return n <= slen - at + 1 ? src.c_str() + at : outside;
    }
    // Units inside the source, as a range. A count past the rest reverses the
    // range by the excess, where the units before it allow; the call must then
    // fail or be refused.
    const U* range(const U*& last) const {
        const unsigned at = d.index(slen), rest = slen - at, n = d.num(rest);
        const U* first = src.c_str() + at;
        last = n <= rest ? first + n : n - rest <= at ? first - (n - rest) : first + rest;
        return first;
    }
    const U* text() const { return src.c_str() + d.index(slen); }

    long long assign();
    long long exchange();
    long long append();
    long long insert();
    long long erase();
    long long replace();
    long long resize_or_reserve();
    long long access();
    long long derive();
    long long find();
    long long compare();
    long long observe();
    long long gather_or_release();
};

template <class Str>
long long Call<Str>::assign() {
    switch (op) {
    case assign_whole:
        if (v & 1)
            s = src;
        else
            s.assign(src);
        return 0;
    case assign_part: {
        const unsigned pos = d.num(slen), n = d.num(slen);
        s.assign(src, pos, n);
        return 0;
    }
    case assign_array: {
        unsigned n;
        const U* p = array(n);
        s.assign(p, n);
        return 0;
    }
    case assign_pointer: {
        const U* p = text();
        if (v & 1)
            s = p;
        else
            s.assign(p);
        return 0;
    }
    case assign_fill: {
        const unsigned n = d.num(len);
        const U c = unit();
        if (v & 1)
            s = c;
        else
            s.assign(n, c);
        return 0;
    }
    default: { // assign_range
        const U* last;
        const U* first = range(last);
        s.assign(first, last);
        return 0;
    }
    }
}

// A whole string moved in: one constructed (its own storage, moved into the
// pool unchanged), or the source itself.
template <class Str>
long long Call<Str>::exchange() {
    if (op == swap) {
        s.swap(src);
        return 0;
    }
    switch (d.byte() % 6) {
    case 0: {
        Str t(src);
        s.swap(t);
        return 0;
    }
    case 1: {
        const unsigned pos = d.num(slen), n = d.num(slen);
        Str t(src, pos, n);
        s.swap(t);
        return 0;
    }
    case 2: {
        unsigned n;
        const U* p = array(n);
        Str t(p, n);
        s.swap(t);
        return 0;
    }
    case 3: {
        Str t(text());
        s.swap(t);
        return 0;
    }
    case 4: {
        const unsigned n = d.num(len);
        Str t(n, unit());
        s.swap(t);
        return 0;
    }
    default: {
        const U* last;
        const U* first = range(last);
        Str t(first, last);
        s.swap(t);
        return 0;
    }
    }
}

template <class Str>
long long Call<Str>::append() {
    switch (op) {
    case append_string:
        if (v % 3 == 0) {
            const unsigned pos = d.num(slen), n = d.num(slen);
            s.append(src, pos, n);
        } else if (v % 3 == 1) {
            s.append(src);
        } else {
            s += src;
        }
        return 0;
    case append_array:
        if (v % 3 == 0) {
            unsigned n;
            const U* p = array(n);
            s.append(p, n);
        } else if (v % 3 == 1) {
            s.append(text());
        } else {
            s += text();
        }
        return 0;
    case append_fill: {
        const unsigned n = d.num(len);
        const U c = unit();
        if (v & 1)
            s += c;
        else
            s.append(n, c);
        return 0;
    }
    default: { // append_range
        const U* last;
        const U* first = range(last);
        s.append(first, last);
        return 0;
    }
    }
}

template <class Str>
long long Call<Str>::insert() {
    switch (op) {
    case insert_string: {
        const unsigned pos = d.num(len);
        if (v & 1) {
            s.insert(pos, src);
        } else {
            const unsigned spos = d.num(slen), n = d.num(slen);
            s.insert(pos, src, spos, n);
        }
        return 0;
    }
    case insert_array: {
        const unsigned pos = d.num(len);
        if (v & 1) {
            s.insert(pos, text());
        } else {
            unsigned n;
            const U* p = array(n);
            s.insert(pos, p, n);
        }
        return 0;
    }
    case insert_fill: {
        const unsigned pos = d.num(len), n = d.num(len);
        s.insert(pos, n, unit());
        return 0;
    }
    case insert_it_unit: {
        const unsigned q = d.index(len);
        const U c = unit();
        U* b = s.begin();
        return offset(s, s.insert(b + q, c));
    }
    case insert_it_fill: {
        const unsigned q = d.index(len), n = d.num(len);
        const U c = unit();
        U* b = s.begin();
        s.insert(b + q, n, c);
        return 0;
    }
    default: { // insert_it_range
        const unsigned q = d.index(len);
        const U* last;
        const U* first = range(last);
        U* b = s.begin();
        s.insert(b + q, first, last);
        return 0;
    }
    }
}

template <class Str>
long long Call<Str>::erase() {
    switch (op) {
    case erase_pos: {
        const unsigned pos = d.num(len), n = d.num(len);
        if (v % 3 == 0)
            s.erase(pos, n);
        else if (v % 3 == 1)
            s.erase(pos);
        else
            s.erase();
        return 0;
    }
    case erase_it: {
        const unsigned q = d.index(len);
        U* b = s.begin();
        return offset(s, s.erase(b + q));
    }
    default: {                                             // erase_it_range
        const unsigned q = d.index(len), r = d.index(len); // r < q runs to the end
        U* b = s.begin();
        return offset(s, s.erase(b + q, b + r));
    }
    }
}

template <class Str>
long long Call<Str>::replace() {
    switch (op) {
    case replace_string: {
        const unsigned pos = d.num(len), m = d.num(len);
        if (v & 1) {
            s.replace(pos, m, src);
        } else {
            const unsigned spos = d.num(slen), n = d.num(slen);
            s.replace(pos, m, src, spos, n);
        }
        return 0;
    }
    case replace_array: {
        const unsigned pos = d.num(len), m = d.num(len);
        if (v & 1) {
            s.replace(pos, m, text());
        } else {
            unsigned n;
            const U* p = array(n);
            s.replace(pos, m, p, n);
        }
        return 0;
    }
    case replace_fill: {
        const unsigned pos = d.num(len), m = d.num(len), n = d.num(len);
        s.replace(pos, m, n, unit());
        return 0;
    }
    case replace_it: {
        const unsigned q = d.index(len), r = d.index(len);
        switch (v % 4) {
        case 0: {
            U* b = s.begin();
            s.replace(b + q, b + r, src);
            return 0;
        }
        case 1: {
            unsigned n;
            const U* p = array(n);
            U* b = s.begin();
            s.replace(b + q, b + r, p, n);
            return 0;
        }
        case 2: {
            const U* p = text();
            U* b = s.begin();
            s.replace(b + q, b + r, p);
            return 0;
        }
        default: {
            const unsigned n = d.num(len);
            const U c = unit();
            U* b = s.begin();
            s.replace(b + q, b + r, n, c);
            return 0;
        }
        }
    }
    default: { // replace_it_range
        const unsigned q = d.index(len), r = d.index(len);
        const U* last;
        const U* first = range(last);
        U* b = s.begin();
        s.replace(b + q, b + r, first, last);
        return 0;
    }
    }
}

template <class Str>
long long Call<Str>::resize_or_reserve() {
    if (op == resize) {
        const unsigned n = d.num(len);
        if (v & 1)
            s.resize(n);
        else
            s.resize(n, unit());
    } else if (v & 1) {
        s.reserve();
    } else {
        s.reserve(d.num(s.capacity()));
    }
    return 0;
}

// Units reached in place: through the iterators and the element access, where
// the writable forms freeze and a unit written lands in s alone, or copied out.
template <class Str>
long long Call<Str>::access() {
    switch (op) {
    case iterators: {
        const unsigned q = d.index(len);
        const U c = unit();
        switch (v % 4) {
        case 0: {
            U* p = s.begin();
            if (q < len)
                p[q] = c;
            return offset(s, p);
        }
        case 1: {
            U* p = s.end();
            if (q < len)
                *(p - 1 - q) = c;
            return offset(s, p);
        }
        case 2: {
            U* p = s.rbegin().base(); // its unit q counts from the last
            if (q < len)
                *(p - 1 - q) = c;
            return offset(s, p);
        }
        default:
            return offset(s, s.rend().base());
        }
    }
    case element: {
        const unsigned pos = d.num(len);
        const U c = unit();
        switch (v % 4) {
        case 0: {
            U& r = s.at(pos);
            const long long was = static_cast<std::make_unsigned_t<U>>(r);
            if (v & 4)
                r = c;
            return was;
        }
        case 1:
            return static_cast<std::make_unsigned_t<U>>(std::as_const(s).at(pos));
        case 2: {
            // Beyond the length, or without storage: the static terminator, never
            // written. At the length: the terminator inside the block.
            U& r = s[pos];
            const bool inside = &r == s.c_str() + std::min(pos, len);
            const long long was = static_cast<std::make_unsigned_t<U>>(r) * 2LL + inside;
            if (pos < len && (v & 4))
                r = c;
            return was;
        }
        default:
            return static_cast<std::make_unsigned_t<U>>(std::as_const(s)[std::min(pos, len)]);
        }
    }
    default: { // copy
        const unsigned n = d.num(len), pos = d.num(len);
        U dest[model::kBound + 1] = {};
        const unsigned copied = std::as_const(s).copy(dest, n, pos);
        // The units copied and the one after them, which copy leaves alone.
        unsigned long long hash = copied;
        for (unsigned k = 0; k < copied + 1 && k <= model::kBound; ++k)
            hash = hash * 131 + static_cast<std::make_unsigned_t<U>>(dest[k]);
        return static_cast<long long>(hash);
    }
    }
}

// A new string made from others, assigned or swapped in.
template <class Str>
long long Call<Str>::derive() {
    if (op == substr) {
        const unsigned pos = d.num(slen), n = d.num(slen);
        if (v & 1) {
            s = src.substr(pos, n);
        } else {
            Str t = src.substr(pos, n);
            s.swap(t);
        }
        return 0;
    }
    const Str& a = (v & 1) ? src : s;
    const Str& b = (v & 2) ? src : s;
    const unsigned form = d.byte() % 5;
    const auto sum = [&]() -> Str {
        switch (form) {
        case 0:
            return a + b;
        case 1:
            return text() + b;
        case 2:
            return unit() + b;
        case 3:
            return a + text();
        default:
            return a + unit();
        }
    };
    if (v & 4) {
        Str t = sum();
        s.swap(t);
    } else {
        s = sum();
    }
    return 0;
}

template <class Str>
long long Call<Str>::find() {
    const Str& x = s;
    const unsigned family = d.byte() % 6, pos = d.num(len);
    const unsigned at = d.index(slen), n = d.span_within(slen - at);
    const U* p = src.c_str() + at;
    const U c = unit();
    const auto forms = [&](auto f) -> long long {
        switch (v % 4) {
        case 0:
            return f(x, src, pos);
        case 1:
            return f(x, p, pos, n);
        case 2:
            return f(x, p, pos);
        default:
            return f(x, c, pos);
        }
    };
    switch (family) {
    case 0:
        return forms([](const auto& t, const auto&... a) { return t.find(a...); });
    case 1:
        return forms([](const auto& t, const auto&... a) { return t.rfind(a...); });
    case 2:
        return forms([](const auto& t, const auto&... a) { return t.find_first_of(a...); });
    case 3:
        return forms([](const auto& t, const auto&... a) { return t.find_last_of(a...); });
    case 4:
        return forms([](const auto& t, const auto&... a) { return t.find_first_not_of(a...); });
    default:
        return forms([](const auto& t, const auto&... a) { return t.find_last_not_of(a...); });
    }
}

template <class Str>
long long Call<Str>::compare() {
    const Str& x = s;
    const unsigned form = d.byte() % 12, pos = d.num(len), count = d.num(len);
    const unsigned pos2 = d.num(slen), count2 = d.num(slen);
    const unsigned at = d.index(slen), n = d.span_within(slen - at);
    const U* p = src.c_str() + at;
    // Narrow results are memcmp's, of which only the sign is fixed.
    const auto result = [](int r) -> long long { return sizeof(U) == 1 ? (r > 0) - (r < 0) : r; };
    const auto relation = [&](auto f) -> long long {
        switch (v % 3) {
        case 0:
            return f(x, src);
        case 1:
            return f(p, x);
        default:
            return f(x, p);
        }
    };
    switch (form) {
    case 0:
        return result(x.compare(src));
    case 1:
        return result(x.compare(pos, count, src));
    case 2:
        return result(x.compare(pos, count, src, pos2, count2));
    case 3:
        return result(x.compare(p));
    case 4:
        return result(x.compare(pos, count, p));
    case 5:
        return result(x.compare(pos, count, p, n));
    case 6:
        return relation([](const auto& l, const auto& r) { return l == r; });
    case 7:
        return relation([](const auto& l, const auto& r) { return l != r; });
    case 8:
        return relation([](const auto& l, const auto& r) { return l < r; });
    case 9:
        return relation([](const auto& l, const auto& r) { return l > r; });
    case 10:
        return relation([](const auto& l, const auto& r) { return l <= r; });
    default:
        return relation([](const auto& l, const auto& r) { return l >= r; });
    }
}

template <class Str>
long long Call<Str>::observe() {
    const Str& x = s;
    const long long answers[] = {x.size(),
                                 x.length(),
                                 x.empty(),
                                 x.max_size(),
                                 x.data() == x.c_str(),
                                 offset(x, x.begin()),
                                 offset(x, x.end()),
                                 offset(x, x.rbegin().base()),
                                 offset(x, x.rend().base())};
    unsigned long long hash = 0;
    for (const long long a : answers)
        hash = hash * 8191 + static_cast<unsigned long long>(a);
    return static_cast<long long>(hash);
}

// Copies of s join the crowd, or the last members leave it (all of them for 0).
template <class Str>
long long Call<Str>::gather_or_release() {
    if (op == crowd_push) {
        const unsigned room = kCrowd - static_cast<unsigned>(crowd.size());
        const unsigned n = std::min(1 + d.byte() + (v & 1) * 128, room);
        for (unsigned k = 0; k < n; ++k)
            crowd.emplace_back(s);
        return n;
    }
    const unsigned n = d.byte();
    const unsigned gone = n == 0 ? static_cast<unsigned>(crowd.size())
                                 : std::min(n, static_cast<unsigned>(crowd.size()));
    for (unsigned k = 0; k < gone; ++k)
        crowd.pop_back();
    return gone;
}

// Each operation: its name in reports, and the family that runs it.
template <class Str>
struct Operation {
    Op op;
    const char* name;
    long long (Call<Str>::*run)();
};

template <class Str>
constexpr Operation<Str> operations[] = {
    {assign_whole, "operator=/assign(str)", &Call<Str>::assign},
    {assign_part, "assign(str, pos, n)", &Call<Str>::assign},
    {assign_array, "assign(s, n)", &Call<Str>::assign},
    {assign_pointer, "operator=/assign(s)", &Call<Str>::assign},
    {assign_fill, "assign(n, c)/operator=(c)", &Call<Str>::assign},
    {assign_range, "assign(first, last)", &Call<Str>::assign},
    {construct_swap, "construct, then swap in", &Call<Str>::exchange},
    {append_string, "append(str, pos, n)/append(str)/+=", &Call<Str>::append},
    {append_array, "append(s, n)/append(s)/+=", &Call<Str>::append},
    {append_fill, "append(n, c)/+=(c)", &Call<Str>::append},
    {append_range, "append(first, last)", &Call<Str>::append},
    {insert_string, "insert(pos, str, spos, n)/insert(pos, str)", &Call<Str>::insert},
    {insert_array, "insert(pos, s, n)/insert(pos, s)", &Call<Str>::insert},
    {insert_fill, "insert(pos, n, c)", &Call<Str>::insert},
    {insert_it_unit, "insert(it, c)", &Call<Str>::insert},
    {insert_it_fill, "insert(it, n, c)", &Call<Str>::insert},
    {insert_it_range, "insert(it, first, last)", &Call<Str>::insert},
    {erase_pos, "erase(pos, n)", &Call<Str>::erase},
    {erase_it, "erase(it)", &Call<Str>::erase},
    {erase_it_range, "erase(first, last)", &Call<Str>::erase},
    {replace_string, "replace(pos, m, str, spos, n)/replace(pos, m, str)", &Call<Str>::replace},
    {replace_array, "replace(pos, m, s, n)/replace(pos, m, s)", &Call<Str>::replace},
    {replace_fill, "replace(pos, m, n, c)", &Call<Str>::replace},
    {replace_it, "replace(first, last, str | s, n | s | n, c)", &Call<Str>::replace},
    {replace_it_range, "replace(first, last, first2, last2)", &Call<Str>::replace},
    {resize, "resize", &Call<Str>::resize_or_reserve},
    {reserve, "reserve", &Call<Str>::resize_or_reserve},
    {swap, "swap", &Call<Str>::exchange},
    {iterators, "begin/end/rbegin/rend, and a write", &Call<Str>::access},
    {element, "at/operator[], and a write", &Call<Str>::access},
    {copy, "copy", &Call<Str>::access},
    {substr, "substr", &Call<Str>::derive},
    {concatenate, "operator+", &Call<Str>::derive},
    {search, "find family", &Call<Str>::find},
    {compare, "compare/relational operators", &Call<Str>::compare},
    {queries, "size/length/capacity/empty/max_size/data", &Call<Str>::observe},
    {crowd_push, "copies into the crowd", &Call<Str>::gather_or_release},
    {crowd_pop, "crowd released", &Call<Str>::gather_or_release},
};

// The table holds every operation, at its own number, which the input encodes.
template <class Str>
constexpr bool in_order() {
    unsigned k = 0;
    for (const Operation<Str>& o : operations<Str>)
        if (o.op != k++)
            return false;
    return k == op_count;
}

template <class Str>
long long apply(unsigned op, unsigned v, Str& s, Str& src, std::deque<Str>& crowd, Draw& d) {
    static_assert(in_order<Str>());
    Call<Str> call{op, v, s, src, crowd, d};
    return (call.*operations<Str>[op].run)();
}

bool tracing() {
    static const bool on = std::getenv("ZUB_FUZZ_TRACE") != nullptr;
    return on;
}

// Where the fuzzer is, for the report of a disagreement.
struct Where {
    unsigned step = 0, op = 0, v = 0, target = 0, source = 0;
    bool wide = false, end = false;
    std::vector<unsigned> values;

    // The operations' names, read from one instance of the table: all have the same.
    void print() const {
        if (end) {
            (void)std::fprintf(stderr, "after the last step (%u steps)\n", step);
            return;
        }
        (void)std::fprintf(stderr, "step %u: %s on %s string %u, source %u, variant %u, values {",
                           step, operations<zub::string>[op].name, wide ? "wide" : "narrow", target,
                           source, v);
        for (std::size_t k = 0; k < values.size(); ++k)
            (void)std::fprintf(stderr, "%s%u", k ? ", " : "", values[k]);
        (void)std::fprintf(stderr, "}\n");
    }
};

template <class U>
void print_units(const char* label, const U* p, std::size_t n) {
    (void)std::fprintf(stderr, "  %s (%zu units):", label, n);
    for (std::size_t k = 0; k < n && k < 48; ++k)
        (void)std::fprintf(stderr, " %x",
                           static_cast<unsigned>(p[k]) & (sizeof(U) == 1 ? 0xFF : 0xFFFF));
    (void)std::fprintf(stderr, n > 48 ? " ...\n" : "\n");
}

[[noreturn]] void disagree(const Where& w, const char* what) {
    (void)std::fprintf(stderr, "library and model disagree: %s\n  ", what);
    w.print();
    std::abort();
}

// One string of each side: storage, text, capacity and share count.
template <class C>
UNTRACED void check_string(const Where& w, const char* name, unsigned k,
                           const zub::basic_string<C>& lib, const model::String<C>& mod,
                           bool text) {
    const bool stored = probe::text_field(lib) != nullptr;
    char what[160];
    const auto differ = [&](const char* part) {
        (void)std::snprintf(what, sizeof what, "%s %u: %s", name, k, part);
        (void)std::fprintf(stderr, "%s %u: library has storage %d, length %u, capacity %u", name, k,
                           stored, lib.size(), lib.capacity());
        if (stored)
            (void)std::fprintf(stderr, ", share count %u", probe::share_count(lib));
        (void)std::fprintf(stderr, "; model has storage %d, length %u, capacity %u",
                           mod.has_storage(), mod.size(), mod.capacity());
        if (mod.has_storage())
            (void)std::fprintf(stderr, ", share count %u", mod.share_count());
        (void)std::fprintf(stderr, "\n");
        print_units("library", lib.c_str(), lib.size());
        print_units("model", mod.text().c_str(), mod.size());
        disagree(w, what);
    };
    if (stored != mod.has_storage())
        differ("storage");
    if (lib.size() != mod.size())
        differ("length");
    if (lib.capacity() != mod.capacity())
        differ("capacity");
    if (!mod.has_storage()) {
        if (lib.c_str() != zub::basic_string<C>().c_str())
            differ("a string without storage that reads elsewhere than the static terminator");
        return;
    }
    if (probe::share_count(lib) != mod.share_count())
        differ("share count");
    if (lib.c_str()[lib.size()] != 0)
        differ("no terminator after the last unit");
    if (text) {
        const auto& units = mod.text();
        for (unsigned i = 0; i < lib.size(); ++i)
            if (static_cast<unsigned>(lib.c_str()[i]) != static_cast<unsigned>(units[i]))
                differ("text");
    }
}

// The blocks of one unit type as the last check saw them: model block id and the
// library's text pointer, sorted by id.
using Seen = std::vector<std::pair<unsigned, const void*>>;

template <class C>
UNTRACED void check(const Where& w, World<zub::basic_string<C>>& lib, World<model::String<C>>& mod,
                    Seen& seen, bool full) {
    if (lib.crowd.size() != mod.crowd.size())
        disagree(w, "the crowd's size");
    for (unsigned k = 0; k < kPool; ++k)
        check_string(w, "string", k, lib.pool[k], mod.pool[k], true);
    for (unsigned k = 0; k < lib.crowd.size(); ++k)
        check_string(w, "crowd member", k, lib.crowd[k], mod.crowd[k], full);

    // Same block in the model exactly when the same text pointer in the library,
    // and a block the model says a string kept is where it was.
    Seen now;
    std::vector<unsigned> refs(model::blocks().slots.size());
    const auto note = [&](const zub::basic_string<C>& l, const model::String<C>& m) {
        if (!m.has_storage())
            return;
        now.emplace_back(m.block_id(), probe::text_field(l));
        ++refs[static_cast<unsigned>(m.slot())];
    };
    for (unsigned k = 0; k < kPool; ++k)
        note(lib.pool[k], mod.pool[k]);
    for (unsigned k = 0; k < lib.crowd.size(); ++k)
        note(lib.crowd[k], mod.crowd[k]);
    std::sort(now.begin(), now.end());
    for (std::size_t k = 1; k < now.size(); ++k)
        if (now[k].first == now[k - 1].first && now[k].second != now[k - 1].second)
            disagree(w, "strings sharing a block in the model hold different blocks");
    now.erase(std::unique(now.begin(), now.end()), now.end());
    std::vector<const void*> pointers;
    for (const auto& b : now)
        pointers.push_back(b.second);
    std::sort(pointers.begin(), pointers.end());
    if (std::adjacent_find(pointers.begin(), pointers.end()) != pointers.end())
        disagree(w, "strings holding different blocks in the model share one in the library");
    auto old = seen.begin();
    for (const auto& b : now) {
        while (old != seen.end() && old->first < b.first)
            ++old;
        if (old != seen.end() && old->first == b.first && old->second != b.second)
            disagree(w, "a string the model says kept its block holds another");
    }
    seen = std::move(now);

    // The model's own bookkeeping: each block has exactly its holders as owners.
    for (unsigned slot = 0; slot < refs.size(); ++slot)
        if (refs[slot] != 0 && refs[slot] != model::blocks().slots[slot].owners) {
            (void)std::fprintf(stderr, "model block %u: %u owners, %u holders\n", slot,
                               model::blocks().slots[slot].owners, refs[slot]);
            std::abort();
        }
}

template <class C>
struct Side {
    World<zub::basic_string<C>> lib;
    World<model::String<C>> mod;
    Seen seen;
};

// One step on one unit type: the model first, so that a refused call is made on
// neither side.
template <class C>
void step(Side<C>& side, Where& w, Bytes& in, unsigned op, unsigned target, unsigned source) {
    using Model = model::String<C>;
    Draw d(in, Model::max, w.values);

    const model::Blocks blocks = model::blocks();
    typename Model::Saved saved[kPool];
    for (unsigned k = 0; k < kPool; ++k)
        saved[k] = side.mod.pool[k].save();

    Raised mod_raised = Raised::nothing;
    long long mod_result = 0;
    try {
        mod_result =
            apply(op, w.v, side.mod.pool[target], side.mod.pool[source], side.mod.crowd, d);
    } catch (const model::Failure& f) {
        mod_raised = f.kind;
    } catch (const model::Refused&) {
        model::blocks() = blocks;
        for (unsigned k = 0; k < kPool; ++k)
            side.mod.pool[k].restore(saved[k]);
        if (tracing()) {
            (void)std::fprintf(stderr, "refused: ");
            w.print();
        }
        return;
    }

    if (tracing())
        w.print();
    d.replay();
    long long lib_result = 0;
    const Raised lib_raised = probe::raised_by([&] {
        lib_result =
            apply(op, w.v, side.lib.pool[target], side.lib.pool[source], side.lib.crowd, d);
    });
    if (tracing())
        (void)std::fprintf(stderr, "  raised %s, result %lld\n", probe::name(lib_raised),
                           lib_result);
    if (d.diverged())
        disagree(w, "the two sides asked for different arguments");
    if (lib_raised != mod_raised) {
        (void)std::fprintf(stderr, "library raised %s, model %s\n", probe::name(lib_raised),
                           probe::name(mod_raised));
        disagree(w, "what was raised");
    }
    if (lib_result != mod_result) {
        (void)std::fprintf(stderr, "library result %lld, model %lld\n", lib_result, mod_result);
        disagree(w, "the call's result");
    }
    check(w, side.lib, side.mod, side.seen, op == crowd_push || op == crowd_pop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (model::blocks().live() != 0) {
        (void)std::fprintf(stderr, "model blocks left over from an earlier input\n");
        std::abort();
    }
    Bytes in(data, size);
    {
        Side<char> narrow;
        Side<unsigned short> wide;
        Where w;
        for (; !in.done() && w.step < kSteps; ++w.step) {
            const unsigned op = in.next() % op_count, pick = in.next();
            w.op = op;
            w.target = (pick & 3) % kPool;
            w.source = (pick >> 2 & 3) % kPool;
            w.wide = (pick >> 4 & 1) != 0;
            w.v = pick >> 5;
            if (w.wide)
                step(wide, w, in, op, w.target, w.source);
            else
                step(narrow, w, in, op, w.target, w.source);
        }
        w.end = true;
        check(w, narrow.lib, narrow.mod, narrow.seen, true);
        check(w, wide.lib, wide.mod, wide.seen, true);
    }
    if (model::blocks().live() != 0) {
        (void)std::fprintf(stderr, "model blocks outlive their strings\n");
        std::abort();
    }
    return 0;
}
