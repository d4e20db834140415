// SPDX-License-Identifier: BSL-1.0
// The classification table, its pointers and the classification functions:
// the table checked whole against its ranges, the wide tests against the C
// runtime's iswctype with each function's mask, isleadbyte through _pctype.
#include "tests.h"

PEL_CASE(the_table_as_loaded) {
    struct range {
        unsigned int first, last;
        unsigned short entry;
    };
    const range ranges[] = {
        {0x00, 0x08, 0x0020}, {0x09, 0x0D, 0x0028}, {0x0E, 0x1F, 0x0020}, {0x20, 0x20, 0x0048},
        {0x21, 0x2F, 0x0010}, {0x30, 0x39, 0x0084}, {0x3A, 0x40, 0x0010}, {0x41, 0x46, 0x0081},
        {0x47, 0x5A, 0x0001}, {0x5B, 0x60, 0x0010}, {0x61, 0x66, 0x0082}, {0x67, 0x7A, 0x0002},
        {0x7B, 0x7E, 0x0010}, {0x7F, 0x7F, 0x0020}, {0x80, 0xFF, 0x0000},
    };
    PEL_CHECK(std::_pctype == &std::_ctype[1]);
    PEL_CHECK(std::_pwctype == std::_pctype);
    PEL_CHECK_EQUAL(std::_pctype[-1], 0); // end of file
    unsigned int code = 0;
    for (const range& r : ranges)
        for (; code <= r.last; ++code)
            ROW_EQUAL(code, std::_ctype[1 + code], r.entry);
    PEL_CHECK_EQUAL(code, 256);
}

PEL_CASE(wide_tests_ask_the_runtime_with_their_masks) {
    struct row {
        int (*test)(unsigned short) noexcept;
        unsigned short mask;
    };
    const row rows[] = {
        {std::iswalpha, 0x0103}, {std::iswupper, 0x0001},  {std::iswlower, 0x0002},
        {std::iswdigit, 0x0004}, {std::iswxdigit, 0x0080}, {std::iswspace, 0x0008},
        {std::iswpunct, 0x0010}, {std::iswalnum, 0x0107},  {std::iswprint, 0x0157},
        {std::iswgraph, 0x0117}, {std::iswcntrl, 0x0020},
    };
    // The C runtime answers with the class bits in the mask, so a wrong mask
    // shows as a wrong value, not only as a wrong yes or no.
    for (unsigned int i = 0; i < sizeof rows / sizeof rows[0]; ++i)
        for (unsigned int c = 0; c < 0x180; ++c)
            ROW_EQUAL(i * 1000 + c, rows[i].test(static_cast<unsigned short>(c)),
                      iswctype(static_cast<unsigned short>(c), rows[i].mask));
    PEL_CHECK_EQUAL(std::iswalpha('A'), 0x0101);
    PEL_CHECK(std::iswprint(' ') != 0);
    PEL_CHECK_EQUAL(std::iswgraph(' '), 0); // the masks differ in the blank bit alone
    PEL_CHECK_EQUAL(std::iswascii(0x7F), 1);
    PEL_CHECK_EQUAL(std::iswascii(0x80), 0);
    PEL_CHECK_EQUAL(std::iswascii(0xFFFF), 0);
}

PEL_CASE(isleadbyte_reads_the_table_pctype_points_to) {
    for (int c = -1; c < 0x200; ++c)
        ROW_EQUAL(c & 0xFFFF, std::isleadbyte(c), 0);
    unsigned short table[257] = {};
    table[1 + 0x41] = 0x8000;
    table[1 + 0x42] = 0x7FFF;
    const unsigned short* const loaded = std::_pctype;
    std::_pctype = table + 1;
    PEL_CHECK_EQUAL(std::isleadbyte(0x41), 0x8000);
    PEL_CHECK_EQUAL(std::isleadbyte(0x141), 0x8000); // only the low eight bits count
    PEL_CHECK_EQUAL(std::isleadbyte(0x42), 0);
    std::_pctype = loaded;
    PEL_CHECK_EQUAL(std::isleadbyte(0x41), 0);
}
