// SPDX-License-Identifier: BSL-1.0
// The members whose common path is inline in the public header (operator= from a
// string, operator+= of a unit, append of an array): optimised client code runs
// that path, while clients built before it, unoptimised ones and every call
// through the member's address reach the exported symbol. From every storage
// state both must leave the strings alike and ask operator new for the same
// blocks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/storage_states.h"

namespace {

PROBE_STRING_TABLE_SUITE(InlinePaths);

// Everything an operation may change: the string's text and block, the share
// count of the string it started sharing with, and the requests it made.
template <class S>
struct Outcome {
    probe::Host<typename S::value_type> text;
    unsigned capacity = 0;
    State state = State::none;
    bool same_block = false;
    unsigned keeper_count = 0;
    std::vector<std::size_t> requests;

    bool operator==(const Outcome& o) const {
        return text == o.text && capacity == o.capacity && state == o.state &&
               same_block == o.same_block && keeper_count == o.keeper_count &&
               requests == o.requests;
    }
};

template <class S>
std::string show(const Outcome<S>& o) {
    return "length " + std::to_string(o.text.size()) + ", capacity " + std::to_string(o.capacity) +
           ", " + probe::name(o.state) + (o.same_block ? ", same block" : ", new block") +
           ", keeper count " + std::to_string(o.keeper_count) + ", " +
           std::to_string(o.requests.size()) + " requests";
}

// The member's address, hidden from the optimiser: a call through it cannot be
// turned back into the inline path.
template <class Pointer>
Pointer opaque(Pointer p) {
    asm volatile("" : "+m"(p));
    return p;
}

TYPED_TEST(InlinePaths, TheExportedSymbolsDoWhatTheInlinePathsDo) {
    using S = TypeParam;
    using C = typename S::value_type;
    using Op = std::function<void(S&, const S&, bool exported)>;
    S& (S::*const assign)(const S&) = opaque<S& (S::*)(const S&)>(&S::operator=);
    S& (S::*const add)(C) = opaque<S& (S::*)(C)>(&S::operator+=);
    S& (S::*const append)(const C*, unsigned) = opaque<S& (S::*)(const C*, unsigned)>(&S::append);
    const S other = this->text("xyz"), empty;
    S frozen = this->text("uvw");
    frozen.begin();
    const std::vector<std::pair<const char*, Op>> rows = {
        {"operator=(str) of another string",
         [&](S& s, const S&, bool e) { e ? (s.*assign)(other) : s = other; }},
        {"operator=(str) of the string it shares with",
         [&](S& s, const S& keeper, bool e) { e ? (s.*assign)(keeper) : s = keeper; }},
        {"operator=(str) of itself",
         [&](S& s, const S&, bool e) {
             const S& same = s;
             e ? (s.*assign)(same) : s = same;
         }},
        {"operator=(str) of an empty string",
         [&](S& s, const S&, bool e) { e ? (s.*assign)(empty) : s = empty; }},
        {"operator=(str) of a frozen string",
         [&](S& s, const S&, bool e) { e ? (s.*assign)(frozen) : s = frozen; }},
        {"operator+=(ch)",
         [&](S& s, const S&, bool e) { e ? (s.*add)(this->u('q')) : s += this->u('q'); }},
        {"append(s, n) of another string's units",
         [&](S& s, const S&, bool e) {
             e ? (s.*append)(other.c_str(), 3) : s.append(other.c_str(), 3);
         }},
        {"append(s, n) of its own units",
         [&](S& s, const S&, bool e) {
             const C* own = s.c_str() + 1;
             e ? (s.*append)(own, 2) : s.append(own, 2);
         }},
        {"append(s, 0)",
         [&](S& s, const S&, bool e) {
             e ? (s.*append)(other.c_str(), 0u) : s.append(other.c_str(), 0u);
         }},
    };
    // Room for the new units, and none: a block of 31 holding 8 or 31 units.
    for (const char* ascii : {"abcdefgh", "abcdefghijklmnopqrstuvwxyzABCDE"})
        for (State start : {State::none, State::sole, State::shared, State::frozen})
            for (const auto& row : rows) {
                Outcome<S> got[2];
                for (bool exported : {false, true}) {
                    probe::Subject<S> x(start, ascii);
                    Outcome<S>& o = got[exported ? 1 : 0];
                    {
                        alloc_probe::Scope scope;
                        row.second(x.s, x.keeper, exported);
                        // Read before the copy, which allocates itself.
                        const auto made = static_cast<std::ptrdiff_t>(alloc_probe::requests());
                        o.requests.assign(alloc_probe::sizes().begin(),
                                          alloc_probe::sizes().begin() + made);
                    }
                    o.text = probe::to_host(x.s);
                    o.capacity = x.s.capacity();
                    o.state = probe::state(x.s);
                    o.same_block = probe::text_field(x.s) == x.block;
                    o.keeper_count =
                        probe::has_storage(x.keeper) ? probe::share_count(x.keeper) : 0;
                }
                EXPECT_TRUE(got[0] == got[1])
                    << row.first << " " << probe::describe(start) << " holding "
                    << std::strlen(ascii) << " units: inline " << show(got[0]) << "; exported "
                    << show(got[1]);
            }
}

} // namespace
