// SPDX-License-Identifier: BSL-1.0
// zubcprt/std.h: the strings beside the host's standard library. Round trips
// through the standard strings and views, the exceptions' messages from them,
// the relations with standard texts, operator<< (UTF-8 for the wide string),
// std::hash against ==, and what none of them does to a block.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iomanip>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/storage_states.h"
#include "zubcprt/std.h"

namespace {

PROBE_STRING_TABLE_SUITE(StdHeader);

// The host's string and view of S's unit width: char and char16_t.
template <class S>
using StdString = probe::Host<typename S::value_type>;
template <class S>
using StdView = std::basic_string_view<typename StdString<S>::value_type>;

// A standard string of S's width from ASCII text, embedded nulls allowed.
template <class S>
StdString<S> std_text(const std::string& ascii) {
    return probe::host<S>(ascii);
}

// Texts around the edges: empty, embedded nulls, one below, at and above a full
// block of 31 units, and every byte value.
std::vector<std::string> edge_texts() {
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        bytes += static_cast<char>(b);
    return {"",
            std::string(1, '\0'),
            std::string("a\0b\0", 4),
            "abc",
            std::string(30, 'x'),
            std::string(31, 'y'),
            std::string(32, 'z'),
            bytes};
}

TYPED_TEST(StdHeader, RoundTripsThroughTheStandardStringsKeepEveryUnit) {
    using S = TypeParam;
    for (const std::string& ascii : edge_texts()) {
        SCOPED_TRACE(ascii.size());
        const StdString<S> text = std_text<S>(ascii);
        const S s(text);
        EXPECT_EQ(probe::to_host(s), text);
        // The counted constructor's block: sole, of capacity size OR 31.
        EXPECT_EQ(probe::name(probe::state(s)),
                  probe::name(text.empty() ? State::none : State::sole));
        EXPECT_EQ(s.capacity(), text.empty() ? 0u : unsigned(text.size()) | 31u);
        EXPECT_EQ(StdString<S>(s), text);
        EXPECT_EQ(static_cast<StdString<S>>(s), text);
        const S from_view{StdView<S>(text)};
        EXPECT_EQ(probe::to_host(from_view), text);
    }
}

TEST(StdHeaderWide, EveryUnitRoundTripsByValue) {
    std::u16string all;
    for (unsigned u = 0; u <= 0xFFFF; ++u)
        all += static_cast<char16_t>(u);
    const zub::wstring w(all);
    ASSERT_EQ(w.size(), 0x10000u);
    for (unsigned u = 0; u <= 0xFFFF; ++u)
        ASSERT_EQ(w.c_str()[u], u);
    EXPECT_EQ(std::u16string(w), all);
    EXPECT_EQ(zub::wstring(std::u16string_view(all)).compare(w), 0);
}

TEST(StdHeaderNarrow, AStringViewSeesTheUnitsInPlace) {
    const zub::string s = probe::make<zub::string>(std::string("in\0place", 8));
    const std::string_view v(s);
    EXPECT_EQ(v.data(), s.c_str());
    EXPECT_EQ(v.size(), 8u);
    const auto cast = static_cast<std::string_view>(s);
    EXPECT_EQ(cast.data(), s.c_str());
    EXPECT_EQ(std::string_view(zub::string()).size(), 0u);
}

// The conversions out read the string through c_str(): a shared block stays
// shared, a frozen one frozen, and nothing is copied into this string.
TYPED_TEST(StdHeader, ConvertingOutChangesNoBlock) {
    using S = TypeParam;
    for (State start : {State::sole, State::shared, State::frozen}) {
        SCOPED_TRACE(probe::describe(start));
        probe::Subject<S> x(start, "abcdef");
        const StdString<S> out(x.s);
        EXPECT_EQ(out, this->host("abcdef"));
        const S again(out);
        probe::expect_after(x, start, After{start, Block::same, 31}, "abcdef");
        EXPECT_EQ(probe::name(probe::state(again)), probe::name(State::sole));
    }
}

template <class X>
void expect_message_from_standard_texts() {
    const std::string text = "from the host";
    EXPECT_STREQ(X(text).what(), "from the host");
    EXPECT_STREQ(X(std::string_view(text).substr(5)).what(), "the host");
    EXPECT_STREQ(X(std::string("cut\0here", 8)).what(), "cut");
    try {
        throw X(text);
    } catch (const zub::exception& e) {
        EXPECT_STREQ(e.what(), "from the host");
    }
}

TEST(StdHeaderExceptions, EveryClassWithAMessageTakesAStandardText) {
    expect_message_from_standard_texts<zub::logic_error>();
    expect_message_from_standard_texts<zub::domain_error>();
    expect_message_from_standard_texts<zub::length_error>();
    expect_message_from_standard_texts<zub::out_of_range>();
    expect_message_from_standard_texts<zub::runtime_error>();
    expect_message_from_standard_texts<zub::range_error>();
    expect_message_from_standard_texts<zub::overflow_error>();
    expect_message_from_standard_texts<zub::underflow_error>();
}

// Every relation both ways round against the order of compare, which is the
// strings' own (units unsigned, a proper prefix first).
template <class L, class R>
void expect_relations(const L& lhs, const R& rhs, int order) {
    EXPECT_EQ(lhs == rhs, order == 0);
    EXPECT_EQ(lhs != rhs, order != 0);
    EXPECT_EQ(lhs < rhs, order < 0);
    EXPECT_EQ(lhs > rhs, order > 0);
    EXPECT_EQ(lhs <= rhs, order <= 0);
    EXPECT_EQ(lhs >= rhs, order >= 0);
    EXPECT_EQ(rhs == lhs, order == 0);
    EXPECT_EQ(rhs != lhs, order != 0);
    EXPECT_EQ(rhs<lhs, order> 0);
    EXPECT_EQ(rhs > lhs, order < 0);
    EXPECT_EQ(rhs <= lhs, order >= 0);
    EXPECT_EQ(rhs >= lhs, order <= 0);
}

int sign(int n) { return (n > 0) - (n < 0); }

TYPED_TEST(StdHeader, TheRelationsWithStandardTextsAreTheStringsOwn) {
    using S = TypeParam;
    const std::pair<std::string, std::string> rows[] = {
        {"abc", "abc"},
        {"ab", "abc"},
        {"abd", "abc"},
        {"", ""},
        {"", "a"},
        {std::string("a\0", 2), "a"},
        {std::string("a\0b", 3), std::string("a\0c", 3)},
        {"\x80", "A"}, // unsigned: the high byte after the letter
        {"\xff", "\x7f"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first + " vs " + row.second);
        const S lhs = probe::make<S>(row.first);
        const S rhs = probe::make<S>(row.second);
        const int order = sign(lhs.compare(rhs));
        expect_relations(lhs, rhs, order); // the library's own, as the reference
        expect_relations(lhs, std_text<S>(row.second), order);
        expect_relations(lhs, StdView<S>(std_text<S>(row.second)), order);
    }
}

TEST(StdHeaderWide, TheRelationsWithChar16TextsCompareUnitsByValue) {
    const std::pair<std::u16string, std::u16string> rows[] = {
        {u"hi", u"hi"},
        {u"h", u"hi"},
        {u"\xffff", u"\x0001"},
        {u"\xd800", u"\xe000"},
        {u"\U0001F600", u"\xffff"},
        {u"", u""},
    };
    for (const auto& row : rows) {
        const zub::wstring lhs(row.first);
        const zub::wstring rhs(row.second);
        const int order = sign(lhs.compare(rhs));
        expect_relations(lhs, row.second.c_str(), order);
    }
    const zub::wstring w(std::u16string(u"hi"));
    EXPECT_TRUE(w == u"hi");
    EXPECT_TRUE(u"hi" == w);
    EXPECT_TRUE(w != u"hi!");
}

std::string printed(const zub::string& s, int width = 0, bool left = false) {
    std::ostringstream out;
    out.fill('*');
    if (left)
        out << std::left;
    out << std::setw(width) << s << '|' << s;
    return out.str();
}

TEST(StdHeaderOutput, TheNarrowStringWritesItsBytesPaddedAsAStandardString) {
    const zub::string abc = probe::make<zub::string>("abc");
    EXPECT_EQ(printed(abc), "abc|abc");
    EXPECT_EQ(printed(abc, 6), "***abc|abc"); // the width is used once
    EXPECT_EQ(printed(abc, 6, true), "abc***|abc");
    EXPECT_EQ(printed(abc, 2), "abc|abc");
    EXPECT_EQ(printed(probe::make<zub::string>(std::string("a\0b", 3))),
              std::string("a\0b|a\0b", 7));
    EXPECT_EQ(printed(zub::string()), "|");
}

TEST(StdHeaderOutput, TheWideStringWritesItsUtf8Form) {
    const struct {
        std::u16string units;
        std::string utf8;
    } rows[] = {
        {u"", ""},
        {u"ascii", "ascii"},
        {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {u"\x7f\x80", "\x7f\xc2\x80"},
        {u"\xe9\x7ff\x800", "\xc3\xa9\xdf\xbf\xe0\xa0\x80"},
        {u"\x20ac\xffff", "\xe2\x82\xac\xef\xbf\xbf"},
        {u"\U0001F600", "\xf0\x9f\x98\x80"}, // a pair: one code point
        {u"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
        // Lone surrogates, each U+FFFD: a high one at the end, before a unit
        // that is not a low one, or before another high one; a low one alone,
        // before a high one (a pair the wrong way round) or before a low one.
        {u"a\xd800", "a\xef\xbf\xbd"},
        {u"\xd800z", "\xef\xbf\xbdz"},
        {u"\xd800\xd83d\xde00", "\xef\xbf\xbd\xf0\x9f\x98\x80"},
        {u"\xdc00", "\xef\xbf\xbd"},
        {u"\xdc00\xd800", "\xef\xbf\xbd\xef\xbf\xbd"},
        {u"\xdc00\xdfff", "\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& row : rows) {
        std::ostringstream out;
        out << zub::wstring(row.units);
        EXPECT_EQ(out.str(), row.utf8) << testing::PrintToString(row.units);
    }
    std::ostringstream padded;
    padded << std::setw(4) << zub::wstring(std::u16string(u"\xe9")) << '|';
    EXPECT_EQ(padded.str(), "  \xc3\xa9|") << "padded to a width in bytes";
}

TYPED_TEST(StdHeader, EqualStringsHashEqualHoweverTheyAreHeld) {
    using S = TypeParam;
    const std::hash<S> hash;
    const std::string texts[] = {"",
                                 std::string(1, '\0'),
                                 "a",
                                 std::string("a\0", 2),
                                 std::string("a\0b", 3),
                                 std::string(40, 'k')};
    std::vector<std::size_t> seen;
    for (const std::string& ascii : texts) {
        SCOPED_TRACE(ascii.size());
        const S sole = probe::make<S>(ascii);
        const S shared(sole); // NOLINT(performance-unnecessary-copy-initialization)
        S frozen = probe::make<S>(ascii);
        frozen.begin();
        S roomy = probe::make<S>(ascii);
        roomy.reserve(200);
        const S converted(std_text<S>(ascii));
        for (const S* same :
             std::initializer_list<const S*>{&shared, &frozen, &roomy, &converted}) {
            EXPECT_TRUE(*same == sole);
            EXPECT_EQ(hash(*same), hash(sole));
        }
        seen.push_back(hash(sole));
        // Hashing reads: the shared block stays shared.
        if (!ascii.empty()) {
            EXPECT_EQ(probe::share_count(shared), 1u);
        }
    }
    // Embedded nulls count: no two of these texts hash alike.
    for (std::size_t i = 0; i < seen.size(); ++i)
        for (std::size_t j = i + 1; j < seen.size(); ++j)
            EXPECT_NE(seen[i], seen[j]) << i << " " << j;
}

TEST(StdHeaderHash, TheSameValuesHashAlikeInBothWidths) {
    for (const char* ascii : {"", "a", "hash me", "\x7f"}) {
        EXPECT_EQ(std::hash<zub::string>()(probe::make<zub::string>(ascii)),
                  std::hash<zub::wstring>()(probe::make<zub::wstring>(ascii)))
            << ascii;
    }
}

TYPED_TEST(StdHeader, AnUnorderedMapIsKeyedByTheStrings) {
    using S = TypeParam;
    std::unordered_map<S, int> counts;
    for (const char* word : {"one", "two", "one", "three", "one", "two"})
        ++counts[probe::make<S>(word)];
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts.at(S(std_text<S>("one"))), 3);
    EXPECT_EQ(counts.at(probe::make<S>("two")), 2);
    EXPECT_EQ(counts.count(probe::make<S>("four")), 0u);
}

#if defined(ZUBCPRT_STD_FORMATTER)
TEST(StdHeaderFormat, BothStringsFormatAsTheirOutput) {
    EXPECT_EQ(std::format("[{:>5}]", probe::make<zub::string>("abc")), "[  abc]");
    EXPECT_EQ(std::format("[{:<3}]", zub::wstring(std::u16string(u"\xe9"))), "[\xc3\xa9 ]");
}
#endif

} // namespace
