// SPDX-License-Identifier: BSL-1.0
// Every operation that can allocate, from each storage state, with the heap
// exhausted from its k-th request on, for k = 1, 2, ... until the operation gets
// through. (Failing one request alone proves nothing: the rounded request is
// retried for the exact size.) After each failure the string, the strings that
// share its block and every other string the operation reads or writes must be as
// they were, and once everything is destroyed no block may be left behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "alloc/counting_new.h"
#include "support/probe.h"
#include "support/raised.h"

// The copies made and dropped at once are what the rows exercise.
// NOLINTBEGIN(performance-unnecessary-copy-initialization)
namespace {

using probe::npos;
using probe::Raised;

enum class Start { none, sole, shared, frozen, limit };
const Start all_starts[] = {Start::none, Start::sole, Start::shared, Start::frozen, Start::limit};

const char* name(Start s) {
    switch (s) {
    case Start::none:
        return "no storage";
    case Start::sole:
        return "sole";
    case Start::shared:
        return "shared";
    case Start::frozen:
        return "frozen";
    case Start::limit:
        return "the sharing limit";
    }
    return "?";
}

bool shares(Start s) { return s == Start::shared || s == Start::limit; }

std::string letters(unsigned n, char first) {
    std::string v;
    for (unsigned i = 0; i < n; ++i)
        v += static_cast<char>(first + i % 26);
    return v;
}

// The strings an operation may touch, built afresh for every run.
template <class S>
struct World {
    S s;                   // 40 units in a block of 63, in the starting state
    std::deque<S> sharers; // the other owners of its block: 1, or 254 at the limit
    S other;               // a 70-unit source, frozen, so that copies of it copy
    S target;              // a sole 40 units in a block of 63 that some rows write
    // Exceptions a row prepares; the first is the one it works on.
    std::vector<std::unique_ptr<zub::exception>> errors;

    explicit World(Start start) : other(probe::make<S>(letters(70, 'A'))) {
        other.begin();
        target = probe::make<S>(letters(40, 'a'));
        if (start == Start::none)
            return;
        s = probe::make<S>(letters(40, 'a'));
        if (start == Start::frozen)
            s.begin();
        for (unsigned n = start == Start::shared ? 1 : start == Start::limit ? 254 : 0; n != 0; --n)
            sharers.push_back(s);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;
};

// Everything that a failure must leave as it was, of one string or one message.
template <class C>
struct Look {
    std::basic_string<C> text;
    unsigned length = 0, capacity = 0;
    const C* block = nullptr;
    unsigned count = 0; // the share count, when there is a block
};

template <class S>
Look<typename S::value_type> look(const S& s) {
    Look<typename S::value_type> l;
    l.text.assign(s.c_str(), s.size());
    l.length = s.size();
    l.capacity = s.capacity();
    l.block = probe::text_field(s);
    l.count = l.block != nullptr ? probe::share_count(s) : 0;
    return l;
}

Look<char> look(const zub::exception& e) {
    Look<char> l;
    l.text = e.what();
    l.block = e.what();
    if (l.block == zub::string().c_str()) // no storage: the static terminator
        l.block = nullptr;
    else
        l.count = reinterpret_cast<const unsigned char*>(l.block)[-1];
    return l;
}

template <class C>
std::string show(const Look<C>& l) {
    std::ostringstream out;
    out << "length " << l.length << ", capacity " << l.capacity << ", block "
        << static_cast<const void*>(l.block) << ", count " << l.count;
    return out.str();
}

template <class C>
bool operator==(const Look<C>& a, const Look<C>& b) {
    return a.text == b.text && a.length == b.length && a.capacity == b.capacity &&
           a.block == b.block && a.count == b.count;
}

template <class S>
struct Snapshot {
    using C = typename S::value_type;
    Look<C> s, other, target;
    std::vector<Look<C>> sharers;
    Look<char> error;

    explicit Snapshot(const World<S>& w)
        : s(look(w.s)), other(look(w.other)), target(look(w.target)) {
        for (const S& x : w.sharers)
            sharers.push_back(look(x));
        if (!w.errors.empty())
            error = look(*w.errors.front());
    }
};

// What a row may have done before the request that failed: the position forms
// of replace unshare first, and the iterator forms freeze through begin(); a row
// has an allowance only when it can allocate again after that first step.
enum class Allows { nothing, unsharing, freezing };

template <class S>
struct Row {
    const char* name;
    std::function<void(World<S>&)> op;
    Allows allows = Allows::nothing;
    Raised outcome = Raised::nothing;                 // once the heap lets it through
    std::function<void(World<S>&)> prepare = nullptr; // before the snapshot
};

// Empty when the world after a failure is the one the snapshot recorded, or that
// world moved on by the row's first step; else what differs.
template <class S>
std::string differences(const World<S>& w, const Snapshot<S>& was, Start start, Allows allows,
                        unsigned k) {
    using C = typename S::value_type;
    // The first step allocates only to leave a shared block (one request,
    // retried): it has been taken once the k-th request comes after it.
    const bool stepped = allows != Allows::nothing && start != Start::none &&
                         (shares(start) ? k >= 2 : allows == Allows::freezing);
    const bool left_block = stepped && shares(start);
    Look<C> want = was.s;
    std::string diff;
    if (stepped) {
        want.count = allows == Allows::freezing ? 255 : 0;
        if (left_block) { // for a copy of its own of the same units
            want.capacity = want.length | 31;
            want.block = probe::text_field(w.s);
            if (want.block == was.s.block)
                diff += "string: still in the shared block\n";
        }
    }
    if (!(look(w.s) == want))
        diff += "string: " + show(look(w.s)) + ", wanted " + show(want) +
                (look(w.s).text == want.text ? "" : ", text changed") + "\n";
    for (std::size_t i = 0; i < w.sharers.size(); ++i) {
        Look<C> sharer = was.sharers[i];
        sharer.count -= left_block ? 1 : 0;
        if (!(look(w.sharers[i]) == sharer)) {
            diff += "sharer " + std::to_string(i) + ": " + show(look(w.sharers[i])) + ", wanted " +
                    show(sharer) + "\n";
            break;
        }
    }
    if (!(look(w.other) == was.other))
        diff += "source: " + show(look(w.other)) + ", was " + show(was.other) + "\n";
    if (!(look(w.target) == was.target))
        diff += "target: " + show(look(w.target)) + ", was " + show(was.target) + "\n";
    if (!w.errors.empty() && !(look(*w.errors.front()) == was.error))
        diff += "exception: " + show(look(*w.errors.front())) + ", was " + show(was.error) + "\n";
    return diff;
}

struct Tally {
    unsigned operations = 0, runs = 0, failure_points = 0;
};

// No row here makes more requests than this; one that keeps failing is a fault.
const unsigned most_requests = 12;

template <class S>
void sweep(const Row<S>& row, Start start, Tally& tally) {
    for (unsigned k = 1; k <= most_requests; ++k) {
        SCOPED_TRACE(std::string(row.name) + ", from " + name(start) + ", failing from request " +
                     std::to_string(k));
        std::string diff;
        diff.reserve(4096); // before counting starts: a report written into it costs no block
        bool exhausted = false;
        Raised outcome = Raised::nothing;
        long leaked = 0;
        {
            alloc_probe::Scope scope;
            {
                World<S> w(start);
                if (row.prepare)
                    row.prepare(w);
                const Snapshot<S> was(w);
                alloc_probe::fail_from(k);
                outcome = probe::raised_by([&] {
                    try {
                        row.op(w);
                    } catch (const std::bad_alloc&) {
                        exhausted = true;
                    }
                });
                alloc_probe::fail_next(0);
                if (exhausted)
                    diff += differences(w, was, start, row.allows, k);
            }
            leaked = alloc_probe::live();
        }
        ++tally.runs;
        EXPECT_EQ(leaked, 0) << "blocks left behind";
        if (exhausted) {
            EXPECT_EQ(diff, "");
            ++tally.failure_points;
            continue;
        }
        EXPECT_STREQ(probe::name(outcome), probe::name(row.outcome));
        return;
    }
    ADD_FAILURE() << row.name << ", from " << name(start) << ": still failing after "
                  << most_requests << " requests";
}

// The exception classes that keep their message in a string: built from the
// string, and copied when the message block is at the sharing limit.
template <class S, class E>
void add_error_rows(std::vector<Row<S>>& rows, const char* built, const char* copied) {
    rows.push_back({built, [](World<S>& w) { const E e(w.s); }});
    rows.push_back({copied,
                    [](World<S>& w) { const E copy(static_cast<const E&>(*w.errors.front())); },
                    Allows::nothing, Raised::nothing,
                    [](World<S>& w) {
                        w.errors.push_back(std::make_unique<E>(w.s));
                        const E& e = static_cast<const E&>(*w.errors.front());
                        if (look(e).block == nullptr)
                            return;
                        while (look(e).count < 254)
                            w.errors.push_back(std::make_unique<E>(e));
                    }});
}

template <class S>
std::vector<Row<S>> rows() {
    using W = World<S>;
    using C = typename S::value_type;
    constexpr C q = 'q';
    // Positions that suit every state, the empty string included.
    const auto mid = [](const S& s) { return s.size() / 2; };
    const auto quarter = [](const S& s) { return s.size() / 4; };
    const auto it = [](S& s) { return s.begin() + s.size() / 2; };
    const auto src = [](const W& w) { return w.other.c_str(); };
    std::vector<Row<S>> rows = {
        // constructors, with this string as the source
        {"copy constructor", [](W& w) { const S t(w.s); }},
        {"constructor from the whole", [](W& w) { const S t(w.s, 0, npos); }},
        {"constructor from a part", [=](W& w) { const S t(w.s, mid(w.s), 5); }},
        {"constructor from a counted text", [](W& w) { const S t(w.s.c_str(), w.s.size()); }},
        {"constructor from a text", [](W& w) { const S t(w.s.c_str()); }},
        {"constructor from n units", [=](W& w) { const S t(w.s.size() + 1, q); }},
        {"constructor from a range",
         [](W& w) { const S t(w.s.c_str(), w.s.c_str() + w.s.size()); }},

        // assignments to another string, from this one
        {"operator=(str) to another string", [](W& w) { w.target = w.s; }},
        {"assign(str, pos, n) to another string", [=](W& w) { w.target.assign(w.s, mid(w.s), 5); }},

        // assignments to this string
        {"operator=(str)", [](W& w) { w.s = w.other; }},
        {"assign(str)", [](W& w) { w.s.assign(w.other); }},
        {"assign(str, pos, n)", [](W& w) { w.s.assign(w.other, 2, 20); }},
        {"assign(s, n)", [=](W& w) { w.s.assign(src(w), 20); }},
        {"operator=(s)", [=](W& w) { w.s = src(w); }},
        {"assign(s)", [=](W& w) { w.s.assign(src(w)); }},
        {"operator=(ch)", [=](W& w) { w.s = q; }},
        {"assign(n, ch)", [=](W& w) { w.s.assign(20, q); }},
        {"assign(first, last)", [=](W& w) { w.s.assign(src(w), src(w) + 70); }, Allows::freezing},
        {"operator=(str) of itself",
         [](W& w) {
             const S& same = w.s;
             w.s = same;
         }},
        {"assign(str, pos, n) of itself", [=](W& w) { w.s.assign(w.s, quarter(w.s), mid(w.s)); }},
        {"assign(s, n) of its own text", [=](W& w) { w.s.assign(w.s.c_str() + 1, mid(w.s)); }},

        // append
        {"operator+=(str)", [](W& w) { w.s += w.other; }},
        {"operator+=(s)", [=](W& w) { w.s += src(w); }},
        {"operator+=(ch)", [=](W& w) { w.s += q; }},
        {"append(str)", [](W& w) { w.s.append(w.other); }},
        {"append(str, pos, n)", [](W& w) { w.s.append(w.other, 2, 50); }},
        {"append(s, n)", [=](W& w) { w.s.append(src(w), 50); }},
        {"append(s)", [=](W& w) { w.s.append(src(w)); }},
        {"append(n, ch)", [=](W& w) { w.s.append(50, q); }},
        {"append(first, last)", [=](W& w) { w.s.append(src(w), src(w) + 50); }, Allows::freezing},
        {"append(str) of itself", [](W& w) { w.s.append(w.s); }},
        {"append(s, n) of its own text", [](W& w) { w.s.append(w.s.c_str(), w.s.size()); }},
        {"append(first, last) of its own text",
         [](W& w) { w.s.append(w.s.c_str(), w.s.c_str() + w.s.size()); }, Allows::freezing},

        // insert
        {"insert(pos, str)", [=](W& w) { w.s.insert(mid(w.s), w.other); }},
        {"insert(pos, str, spos, n)", [=](W& w) { w.s.insert(mid(w.s), w.other, 2, 50); }},
        {"insert(pos, s, n)", [=](W& w) { w.s.insert(mid(w.s), src(w), 50); }},
        {"insert(pos, s)", [=](W& w) { w.s.insert(mid(w.s), src(w)); }},
        {"insert(pos, n, ch)", [=](W& w) { w.s.insert(mid(w.s), 50, q); }},
        {"insert(it, ch)", [=](W& w) { w.s.insert(it(w.s), q); }},
        {"insert(it, n, ch)", [=](W& w) { w.s.insert(it(w.s), 50, q); }, Allows::freezing},
        {"insert(it, first, last)", [=](W& w) { w.s.insert(it(w.s), src(w), src(w) + 50); },
         Allows::freezing},
        {"insert(pos, str) of itself", [=](W& w) { w.s.insert(mid(w.s), w.s); }},

        // erase
        {"erase(pos, n)", [=](W& w) { w.s.erase(mid(w.s), 5); }},
        {"erase(it)", [=](W& w) { w.s.erase(it(w.s)); }},
        {"erase(first, last)", [=](W& w) { w.s.erase(it(w.s), w.s.end()); }},

        // replace
        {"replace(pos, m, str)", [=](W& w) { w.s.replace(quarter(w.s), 5, w.other); },
         Allows::unsharing},
        {"replace(pos, m, str, spos, n)",
         [=](W& w) { w.s.replace(quarter(w.s), 5, w.other, 2, 50); }, Allows::unsharing},
        {"replace(pos, m, s, n)", [=](W& w) { w.s.replace(quarter(w.s), 5, src(w), 50); },
         Allows::unsharing},
        {"replace(pos, m, s)", [=](W& w) { w.s.replace(quarter(w.s), 5, src(w)); },
         Allows::unsharing},
        {"replace(pos, m, n, ch)", [=](W& w) { w.s.replace(quarter(w.s), 5, 50, q); },
         Allows::unsharing},
        {"replace(pos, m, str) of itself", [=](W& w) { w.s.replace(quarter(w.s), 5, w.s); },
         Allows::unsharing},
        {"replace(pos, m, s, n) of its own text",
         [=](W& w) { w.s.replace(quarter(w.s), 5, w.s.c_str(), w.s.size()); }, Allows::unsharing},
        {"replace(first, last, str)", [=](W& w) { w.s.replace(w.s.begin(), it(w.s), w.other); },
         Allows::freezing},
        {"replace(first, last, s, n)", [=](W& w) { w.s.replace(w.s.begin(), it(w.s), src(w), 50); },
         Allows::freezing},
        {"replace(first, last, s)", [=](W& w) { w.s.replace(w.s.begin(), it(w.s), src(w)); },
         Allows::freezing},
        {"replace(first, last, n, ch)", [=](W& w) { w.s.replace(w.s.begin(), it(w.s), 50, q); },
         Allows::freezing},
        {"replace(first, last, first2, last2)",
         [=](W& w) { w.s.replace(w.s.begin(), it(w.s), src(w), src(w) + 50); }, Allows::freezing},

        // size and capacity
        {"resize(n, ch), longer", [=](W& w) { w.s.resize(w.s.size() + 50, q); }},
        {"resize(n), longer", [](W& w) { w.s.resize(w.s.size() + 50); }},
        {"resize(n), shorter", [=](W& w) { w.s.resize(mid(w.s)); }},
        {"reserve(n)", [](W& w) { w.s.reserve(100); }},

        // parts and concatenation, with this string as an operand
        {"substr of the whole", [](W& w) { const S t = w.s.substr(0, npos); }},
        {"substr", [=](W& w) { const S t = w.s.substr(mid(w.s), 5); }},
        {"str + str", [](W& w) { const S t = w.s + w.other; }},
        {"str + str, on the right", [](W& w) { const S t = w.other + w.s; }},
        {"ptr + str", [=](W& w) { const S t = src(w) + w.s; }},
        {"unit + str", [=](W& w) { const S t = q + w.s; }},
        {"str + ptr", [=](W& w) { const S t = w.s + src(w); }},
        {"str + unit", [=](W& w) { const S t = w.s + q; }},

        // the accessors that freeze
        {"begin()", [](W& w) { (void)w.s.begin(); }},
        {"end()", [](W& w) { (void)w.s.end(); }},
        {"rbegin()", [](W& w) { (void)w.s.rbegin(); }},
        {"rend()", [](W& w) { (void)w.s.rend(); }},
        {"at(pos)",
         [](W& w) {
             if (!w.s.empty())
                 (void)w.s.at(0);
         }},
        {"operator[](pos)", [](W& w) { (void)w.s[0]; }},

        // refusals: the exception itself needs a block for its message
        {"at(L), refused", [](W& w) { (void)w.s.at(w.s.size()); }, Allows::nothing,
         Raised::out_of_range},
        {"insert(L + 1, n, ch), refused", [=](W& w) { w.s.insert(w.s.size() + 1, 1, q); },
         Allows::nothing, Raised::out_of_range},
        {"append(npos - L, ch), refused", [=](W& w) { w.s.append(npos - w.s.size(), q); },
         Allows::nothing, Raised::length_error},
        {"reserve(max + 1), refused", [](W& w) { w.s.reserve(w.s.max_size() + 1); },
         Allows::nothing, Raised::length_error},
        // Passes the length check, unshares, then meets the maximum.
        {"replace(0, 0, max + 1 - L, ch), refused",
         [=](W& w) { w.s.replace(0u, 0u, w.s.max_size() + 1 - w.s.size(), q); }, Allows::unsharing,
         Raised::length_error},
        {"replace(first, last, first2, last2) of a reversed range, refused",
         [=](W& w) { w.s.replace(w.s.begin(), w.s.begin(), src(w) + 2, src(w)); }, Allows::freezing,
         Raised::length_error},
    };
    if constexpr (std::is_same<S, zub::string>::value) {
        add_error_rows<S, zub::logic_error>(rows, "logic_error(str)", "logic_error copy");
        add_error_rows<S, zub::domain_error>(rows, "domain_error(str)", "domain_error copy");
        add_error_rows<S, zub::length_error>(rows, "length_error(str)", "length_error copy");
        add_error_rows<S, zub::out_of_range>(rows, "out_of_range(str)", "out_of_range copy");
        add_error_rows<S, zub::runtime_error>(rows, "runtime_error(str)", "runtime_error copy");
        add_error_rows<S, zub::range_error>(rows, "range_error(str)", "range_error copy");
        add_error_rows<S, zub::overflow_error>(rows, "overflow_error(str)", "overflow_error copy");
        add_error_rows<S, zub::underflow_error>(rows, "underflow_error(str)",
                                                "underflow_error copy");
        rows.push_back(
            {"_Xlen()", [](W&) { zub::_Xlen(); }, Allows::nothing, Raised::length_error});
        rows.push_back(
            {"_Xran()", [](W&) { zub::_Xran(); }, Allows::nothing, Raised::out_of_range});
    }
    return rows;
}

template <class S>
struct ExhaustionSweep : ::testing::Test {};
using StringTypes = ::testing::Types<zub::string, zub::wstring>;
TYPED_TEST_SUITE(ExhaustionSweep, StringTypes);

TYPED_TEST(ExhaustionSweep, AFailedRequestLeavesEveryStringAsItWasAndNoBlockBehind) {
    using S = TypeParam;
    Tally tally;
    for (const Row<S>& row : rows<S>()) {
        ++tally.operations;
        for (Start start : all_starts)
            sweep(row, start, tally);
    }
    std::printf("[  swept   ] %u operations x %zu starting states, %u failure points, %u runs\n",
                tally.operations, std::size(all_starts), tally.failure_points, tally.runs);
}

} // namespace
// NOLINTEND(performance-unnecessary-copy-initialization)
