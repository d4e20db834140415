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
