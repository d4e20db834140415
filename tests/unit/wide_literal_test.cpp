// SPDX-License-Identifier: BSL-1.0
// The wide literal: every char16_t unit arrives by value, in order, with
// embedded nulls, across the pieces it is copied in, into a block of one owner.
#include <gtest/gtest.h>

#include <vector>

#include "support/probe.h"

namespace {

using namespace zub::literals;
using probe::State;

std::vector<unsigned> units(const zub::wstring& s) {
    return std::vector<unsigned>(s.c_str(), s.c_str() + s.size());
}

#define TEN u"0123456789"

// '0' + i % 10 for i < n: the texts built from TEN.
std::vector<unsigned> digits(unsigned n) {
    std::vector<unsigned> want;
    for (unsigned i = 0; i != n; ++i)
        want.push_back('0' + i % 10);
    return want;
}

TEST(WideLiteral, CarriesEveryUnitByValue) {
    struct Row {
        const char* name;
        zub::wstring text;
        std::vector<unsigned> want;
    };
    const std::vector<Row> rows = {
        {"ascii", u"hi"_w, {'h', 'i'}},
        {"empty", u""_w, {}},
        // Units above 0x7F and 0x7FFF: a conversion through char or a signed
        // short would change them.
        {"high units", u"\u00e9\u8000\uffff"_w, {0xE9, 0x8000, 0xFFFF}},
        {"surrogate pair", u"\U0001F600"_w, {0xD83D, 0xDE00}},
        // A length read up to the first null would stop at the a.
        {"embedded null", u"a\0b"_w, {'a', 0, 'b'}},
        // The unit copy goes by pieces of 64.
        {"one piece", TEN TEN TEN TEN TEN TEN u"0123"_w, digits(64)},
        {"three pieces", TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN TEN u"0123456789"_w,
         digits(130)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(units(row.text), row.want);
        EXPECT_EQ(row.text.c_str()[row.text.size()], 0u);
    }
}

TEST(WideLiteral, GivesAPrivateBlockThatShares) {
    const zub::wstring text = u"shared"_w;
    EXPECT_EQ(probe::state(text), State::sole); // not frozen by writes through []
    const zub::wstring copy = text; // NOLINT(performance-unnecessary-copy-initialization)
    EXPECT_EQ(copy.c_str(), text.c_str());
    EXPECT_EQ(u""_w.capacity(), 0u); // no block for no text
}

} // namespace
