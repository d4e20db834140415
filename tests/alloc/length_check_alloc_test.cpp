// SPDX-License-Identifier: BSL-1.0
// A replace whose new length would be exactly npos is refused by the length check
// itself, before the position forms unshare: a shared string keeps its block and
// its share, and the only request made is the one for the exception's message.
// A check that lets npos through meets the maximum only in the storage step,
// after the string has left its shared block.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/raised.h"
#include "support/storage_states.h"

namespace {

using probe::npos;
using probe::Raised;
using probe::State;

template <class S>
struct LengthCheckAlloc : ::testing::Test, probe::Units<S> {};
using StringTypes = ::testing::Types<zub::string, zub::wstring>;
TYPED_TEST_SUITE(LengthCheckAlloc, StringTypes);

TYPED_TEST(LengthCheckAlloc, AReplaceToExactlyNposOnASharedStringChangesNothing) {
    using S = TypeParam;
    const std::string text(40, 'a'); // a copy of its own would take a block of 63 + 2 units
    const unsigned L = 40;
    const S source = this->text("xyz");
    const auto* p = source.c_str();
    const auto q = this->u('q');
    const std::vector<std::pair<const char*, std::function<void(S&)>>> rows = {
        {"replace(pos, 0, s, npos - L)", [&](S& s) { s.replace(3, 0, p, npos - L); }},
        {"replace(pos, m, s, npos - (L - m))", [&](S& s) { s.replace(3, 2, p, npos - (L - 2)); }},
        {"replace(pos, npos, s, npos - pos)", [&](S& s) { s.replace(3, npos, p, npos - 3); }},
        {"replace(pos, 0, npos - L, ch)", [&](S& s) { s.replace(3, 0, npos - L, q); }},
        {"replace(pos, m, npos - (L - m), ch)", [&](S& s) { s.replace(3, 2, npos - (L - 2), q); }},
        {"replace(pos, npos, npos - pos, ch)", [&](S& s) { s.replace(3, npos, npos - 3, q); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        Raised raised = Raised::nothing;
        std::vector<std::size_t> sizes;
        sizes.reserve(8);
        long live = 0;
        probe::Subject<S> x(State::shared, text.c_str());
        {
            alloc_probe::Scope scope;
            raised = probe::raised_by([&] {
                try {
                    row.second(x.s);
                } catch (const zub::length_error&) {
                    sizes = alloc_probe::sizes(); // while the message is alive
                    throw;
                }
            });
            live = alloc_probe::live();
        }
        EXPECT_STREQ(probe::name(raised), probe::name(Raised::length_error));
        EXPECT_EQ(sizes, std::vector<std::size_t>{33}) << "only \"string too long\": 31 + 2 bytes";
        EXPECT_EQ(live, 0);
        EXPECT_EQ(probe::text_field(x.s), x.block);
        EXPECT_EQ(probe::share_count(x.s), 1u);
        EXPECT_EQ(probe::to_host(x.s), this->host(text.c_str()));
        EXPECT_EQ(probe::to_host(x.keeper), this->host(text.c_str()));
    }
}

} // namespace
