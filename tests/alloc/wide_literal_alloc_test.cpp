// SPDX-License-Identifier: BSL-1.0
// The wide literal asks for one block for the whole text, whatever the number of
// pieces its units are converted in: the same single request, and the same
// capacity, as the counted assignment of those units; none for an empty text.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "alloc/counting_new.h"
#include "support/probe.h"

namespace {

using namespace zub::literals;

TEST(WideLiteralAlloc, AsksForOneBlockForTheWholeText) {
    // Lengths around the small capacity (31) and the conversion's pieces (64).
    for (unsigned n : {0u, 1u, 31u, 32u, 63u, 64u, 65u, 128u, 129u, 200u}) {
        SCOPED_TRACE(n);
        std::u16string text;
        for (unsigned i = 0; i != n; ++i)
            text.push_back(static_cast<char16_t>(i % 7 == 3 ? 0 : 0xD800 + i));
        const std::vector<unsigned short> units(text.begin(), text.end());

        // Only single sizes are read while counting: a copy of the record would
        // itself be recorded, as it is made.
        alloc_probe::Scope counting;
        const zub::wstring counted = probe::assigned<zub::wstring>(units.data(), n);
        const unsigned long by_counted = alloc_probe::requests();
        const std::size_t counted_size = by_counted == 1 ? alloc_probe::sizes()[0] : 0;
        const zub::wstring literal = operator""_w(text.data(), text.size());
        const unsigned long by_literal = alloc_probe::requests() - by_counted;
        const std::size_t literal_size = by_literal == 1 ? alloc_probe::sizes()[by_counted] : 0;
        EXPECT_EQ(by_counted, n == 0 ? 0u : 1u);
        EXPECT_EQ(by_literal, by_counted);
        EXPECT_EQ(literal_size, counted_size);
        EXPECT_EQ(literal.capacity(), counted.capacity());
        EXPECT_EQ(literal, counted);
    }
}

} // namespace
