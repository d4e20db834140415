// SPDX-License-Identifier: BSL-1.0
// Counts from outside the library are size_t. One above max_size() raises
// length_error before any unit is copied or any block asked for: the only
// request is the one for the exception's message. A text of another library is
// stood in for by one that claims a length while holding three units, so a
// count cut to 32 bits (2^32 + 3 to 3) would quietly give a string of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/raised.h"
#include "support/storage_states.h"

namespace {

template <class Unit>
struct claimed_text {
    const Unit* units; // three of them
    std::size_t length;
};

} // namespace

namespace zub {
namespace detail {

template <class Unit, class CharT>
struct text_traits<claimed_text<Unit>, CharT> {
    static const bool from_text = true;
    static const bool to_text = false;
    static const Unit* data(const claimed_text<Unit>& text) { return text.units; }
    static std::size_t size(const claimed_text<Unit>& text) { return text.length; }
};

} // namespace detail
} // namespace zub

namespace {

using probe::Raised;

// The counts a size_t may bring: the largest that fits, and every kind of one
// above it, among them those that a cut to 32 bits would make small.
std::vector<std::size_t> too_long(std::size_t max_size) {
    std::vector<std::size_t> counts = {max_size + 1, 0xFFFFFFFFu, SIZE_MAX};
    if (sizeof(std::size_t) > 4) {
        const std::uint64_t wrap = std::uint64_t(1) << 32;
        counts.push_back(static_cast<std::size_t>(wrap));     // would be 0
        counts.push_back(static_cast<std::size_t>(wrap + 3)); // would be 3
    }
    return counts;
}

// What f raised for a text that claims count units, and the sizes of the
// requests made meanwhile, read while the message is alive.
template <class F>
Raised run(F f, std::vector<std::size_t>& sizes, long& live) {
    Raised raised = Raised::nothing;
    {
        alloc_probe::Scope scope;
        raised = probe::raised_by([&] {
            try {
                f();
            } catch (const zub::length_error& e) {
                sizes = alloc_probe::sizes();
                EXPECT_STREQ(e.what(), "string too long");
                throw;
            }
        });
        live = alloc_probe::live();
    }
    return raised;
}

template <class S, class Unit>
void expect_refused_before_copying(const Unit* three) {
    const std::size_t max = S().max_size();
    EXPECT_EQ(zub::detail::checked_count(S(), max), max);
    {
        const S fits(claimed_text<Unit>{three, 3});
        EXPECT_EQ(fits.size(), 3u);
    }
    for (std::size_t count : too_long(max)) {
        SCOPED_TRACE(count);
        std::vector<std::size_t> sizes;
        sizes.reserve(4);
        long live = 0;
        const Raised raised = run([&] { S s(claimed_text<Unit>{three, count}); }, sizes, live);
        EXPECT_STREQ(probe::name(raised), probe::name(Raised::length_error));
        EXPECT_EQ(sizes, std::vector<std::size_t>{33}) << "only \"string too long\": 31 + 2 bytes";
        EXPECT_EQ(live, 0);
    }
}

TEST(OutsideCountAlloc, ANarrowTextAboveTheLargestIsRefusedBeforeCopying) {
    expect_refused_before_copying<zub::string>("abc");
}

TEST(OutsideCountAlloc, AWideTextOfEitherUnitAboveTheLargestIsRefusedBeforeCopying) {
    const char16_t converted[] = u"abc";              // each unit converted by value
    const unsigned short same[] = {'a', 'b', 'c', 0}; // the counted assignment
    expect_refused_before_copying<zub::wstring>(converted);
    expect_refused_before_copying<zub::wstring>(same);
}

TEST(OutsideCountAlloc, AnExceptionsMessageAboveTheLargestRaisesLengthErrorFirst) {
    for (std::size_t count : too_long(zub::string().max_size())) {
        SCOPED_TRACE(count);
        std::vector<std::size_t> sizes;
        sizes.reserve(4);
        long live = 0;
        const claimed_text<char> text = {"abc", count};
        EXPECT_STREQ(probe::name(run([&] { throw zub::overflow_error(text); }, sizes, live)),
                     probe::name(Raised::length_error));
        EXPECT_EQ(sizes, std::vector<std::size_t>{33});
        EXPECT_EQ(live, 0);
    }
}

} // namespace
