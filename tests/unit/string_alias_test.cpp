// SPDX-License-Identifier: BSL-1.0
// Edits whose source lies inside the string being edited: the string itself, or
// units of its own block, also straddling the edited range and in edits that
// reallocate. Each must give the text it would give had the source been copied
// aside first, and the storage state of that same call on a separate copy. Run
// under the sanitizers, this is also where a read of moved or freed units shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/storage_states.h"

namespace {

PROBE_STRING_TABLE_SUITE(StringAlias);

// One edit, written once: `from` is where its source units come from. The
// library's string runs it with from = s; the oracle and the reference run with
// a copy of s taken beforehand.
template <class S>
struct Row {
    using H = probe::Host<typename S::value_type>;
    const char* name;
    std::function<void(S&, const S&)> zub;
    std::function<void(H&, const H&)> host;
};

template <class S, class F>
Row<S> row(const char* name, F f) {
    return Row<S>{name, f, f};
}

template <class S>
std::vector<Row<S>> rows() {
    return {
        row<S>("append(str)", [](auto& s, const auto& from) { s.append(from); }),
        row<S>("operator+=(str)", [](auto& s, const auto& from) { s += from; }),
        row<S>("append(str, 2, 3)", [](auto& s, const auto& from) { s.append(from, 2, 3); }),
        row<S>("append(s + 1, 3)",
               [](auto& s, const auto& from) { s.append(from.c_str() + 1, 3); }),
        row<S>("append(s + 6, 3): up to the terminator",
               [](auto& s, const auto& from) { s.append(from.c_str() + 6, 3); }),
        row<S>("append(s + 1)", [](auto& s, const auto& from) { s.append(from.c_str() + 1); }),
        row<S>("operator+=(s + 4)", [](auto& s, const auto& from) { s += from.c_str() + 4; }),
        row<S>("append(first, last)",
               [](auto& s, const auto& from) { s.append(from.c_str() + 2, from.c_str() + 7); }),

        row<S>("insert(2, str)", [](auto& s, const auto& from) { s.insert(2, from); }),
        row<S>("insert(2, str, 1, 4): straddles the insertion point",
               [](auto& s, const auto& from) { s.insert(2, from, 1, 4); }),
        row<S>("insert(0, str, 3, npos)",
               [](auto& s, const auto& from) { s.insert(0, from, 3, npos); }),
        row<S>("insert(5, s + 3, 4): straddles the insertion point",
               [](auto& s, const auto& from) { s.insert(5, from.c_str() + 3, 4); }),
        row<S>("insert(8, s + 2)",
               [](auto& s, const auto& from) { s.insert(8, from.c_str() + 2); }),
        row<S>("insert(it, first, last)",
               [](auto& s, const auto& from) {
                   s.insert(s.begin() + 2, from.c_str() + 1, from.c_str() + 5);
               }),

        row<S>("replace(1, 3, str)", [](auto& s, const auto& from) { s.replace(1, 3, from); }),
        row<S>("replace(1, 3, str, 2, 4): straddles the removed range",
               [](auto& s, const auto& from) { s.replace(1, 3, from, 2, 4); }),
        row<S>("replace(2, 4, s + 1, 2): shrinks, source in the removed range",
               [](auto& s, const auto& from) { s.replace(2, 4, from.c_str() + 1, 2); }),
        row<S>("replace(1, 1, s + 4, 4): grows, source in the tail",
               [](auto& s, const auto& from) { s.replace(1, 1, from.c_str() + 4, 4); }),
        row<S>("replace(3, 2, s + 2, 5): grows, source across both ends",
               [](auto& s, const auto& from) { s.replace(3, 2, from.c_str() + 2, 5); }),
        row<S>("replace(0, npos, s + 2, 3)",
               [](auto& s, const auto& from) { s.replace(0, npos, from.c_str() + 2, 3); }),
        row<S>("replace(2, 3, s + 5)",
               [](auto& s, const auto& from) { s.replace(2, 3, from.c_str() + 5); }),
        row<S>("replace(first, last, str)",
               [](auto& s, const auto& from) { s.replace(s.begin() + 1, s.begin() + 3, from); }),
        row<S>("replace(first, last, s + 5, 3)",
               [](auto& s, const auto& from) {
                   s.replace(s.begin() + 1, s.begin() + 3, from.c_str() + 5, 3);
               }),
        row<S>("replace(first, last, s + 2)",
               [](auto& s, const auto& from) {
                   s.replace(s.begin() + 1, s.begin() + 3, from.c_str() + 2);
               }),
        row<S>("replace(first, last, first2, last2): grows",
               [](auto& s, const auto& from) {
                   s.replace(s.begin() + 1, s.begin() + 3, from.c_str(), from.c_str() + 7);
               }),
        row<S>("replace(first, last, first2, last2): shrinks",
               [](auto& s, const auto& from) {
                   s.replace(s.begin() + 1, s.begin() + 6, from.c_str() + 4, from.c_str() + 6);
               }),

        row<S>("assign(first, last)",
               [](auto& s, const auto& from) { s.assign(from.c_str() + 2, from.c_str() + 5); }),
        row<S>("assign(first, last) of all but the first",
               [](auto& s, const auto& from) {
                   s.assign(from.c_str() + 1, from.c_str() + from.size());
               }),
        row<S>("assign(s + 2, 4)",
               [](auto& s, const auto& from) { s.assign(from.c_str() + 2, 4); }),
        row<S>("operator=(s + 3)", [](auto& s, const auto& from) { s = from.c_str() + 3; }),
        row<S>("assign(str, 2, 3)", [](auto& s, const auto& from) { s.assign(from, 2, 3); }),
    };
}

TYPED_TEST(StringAlias, ASourceInsideTheStringActsAsACopyOfIt) {
    using S = TypeParam;
    using H = probe::Host<typename S::value_type>;
    // A roomy block, and a full one in which every growth reallocates.
    const char* const texts[] = {"abcdefgh", "abcdefghijklmnopqrstuvwxyz01234"};
    for (const Row<S>& r : rows<S>())
        for (const char* text : texts)
            for (State start : {State::sole, State::shared, State::frozen}) {
                SCOPED_TRACE(std::string(r.name) + " on " + text + " " + probe::describe(start));
                probe::Subject<S> x(start, text);
                r.zub(x.s, x.s);

                H want = probe::host<S>(text);
                const H aside = want;
                r.host(want, aside);
                EXPECT_EQ(probe::to_host(x.s), want);

                // The same call with a separate source sets the storage state to match.
                probe::Subject<S> ref(start, text);
                const S copy(ref.s.c_str(), ref.s.size());
                r.zub(ref.s, copy);
                EXPECT_EQ(probe::name(probe::state(x.s)), probe::name(probe::state(ref.s)));
                EXPECT_EQ(x.s.capacity(), ref.s.capacity());
                EXPECT_EQ(probe::text_field(x.s) == x.block, probe::text_field(ref.s) == ref.block)
                    << "whether the string kept its block";
                if (start == State::shared) {
                    EXPECT_EQ(probe::to_host(x.keeper), probe::host<S>(text));
                    EXPECT_EQ(probe::share_count(x.keeper), probe::share_count(ref.keeper));
                }
            }
}

} // namespace
