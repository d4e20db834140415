// SPDX-License-Identifier: BSL-1.0
// The road of typical use, through the library's exported members: a string
// built, shared by a copy, unshared by an edit, searched, compared, joined and
// destroyed, every block given back.
#include "tests.h"

PEL_CASE(typical_use_shares_then_unshares_and_gives_every_block_back) {
    const unsigned int live = pel_live_blocks();
    {
        std::string first("abc");
        PEL_CHECK_EQUAL(first.capacity(), 31);
        PEL_CHECK_EQUAL(share_count(first), 0);

        std::string copy(first);
        PEL_CHECK(copy.c_str() == first.c_str());
        PEL_CHECK_EQUAL(share_count(first), 1);
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 1);

        copy += 'd';
        PEL_CHECK(copy.c_str() != first.c_str());
        PEL_CHECK_EQUAL(share_count(first), 0);
        PEL_CHECK_EQUAL(share_count(copy), 0);
        PEL_CHECK_TEXT(first.c_str(), "abc");
        PEL_CHECK_TEXT(copy.c_str(), "abcd");

        PEL_CHECK_EQUAL(copy.find("cd"), 2);
        PEL_CHECK_EQUAL(copy.find('x'), std::string::npos);
        PEL_CHECK(first < copy);
        PEL_CHECK(first.compare(copy) < 0);
        PEL_CHECK(first == std::string("abc"));

        std::string joined = first + "-" + copy;
        PEL_CHECK_TEXT(joined.c_str(), "abc-abcd");
        PEL_CHECK_EQUAL(pel_live_blocks(), live + 3);
    }
    PEL_CHECK_EQUAL(pel_live_blocks(), live);
}

// The wide literal as a module's client spells it: in std::literals, the
// namespace the library's macro names here. Its units arrive by value, the high
// and the null ones too, across the pieces it is copied in.
PEL_CASE(the_wide_literal_is_in_std_literals) {
    using namespace std::literals;
    const std::wstring text = u"h\u00e9\u8000\uffff\0z"_w;
    PEL_CHECK_EQUAL(text.size(), 6);
    const unsigned short units[] = {'h', 0xE9, 0x8000, 0xFFFF, 0, 'z'};
    for (unsigned int i = 0; i != 6; ++i)
        ROW_EQUAL(i, text[i], units[i]);
    using namespace ZUBCPRT_NAMESPACE::literals;
    const std::wstring long_text =
        u"0123456789012345678901234567890123456789012345678901234567890123456789"_w;
    PEL_CHECK_EQUAL(long_text.size(), 70);
    PEL_CHECK_EQUAL(long_text[64], '4');
    PEL_CHECK_EQUAL(long_text[69], '9');
}
