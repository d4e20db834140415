// SPDX-License-Identifier: BSL-1.0
// The narrow string at its largest: max_size() = 0xFFFFFFFD units, one block of
// 4 GiB. Edits that land exactly on the maximum are made in place; edits whose new
// length would pass it, reach npos or wrap around 32 bits are refused with
// length_error and leave the string as it was, also while it shares its block.
// Only one such block is alive at a time: an edit that would unshare it first
// (a replace past the maximum on a shared string) would need a second one, and
// is left to the small-scale tests, which reach the maximum through the count.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/probe.h"
#include "support/raised.h"

namespace {

using probe::npos;
using probe::Raised;

// The block, and room for the process around it.
const unsigned long long needed_bytes = 5ull << 30;

// MemAvailable from /proc/meminfo, in bytes; 0 when it cannot be read.
unsigned long long available_bytes() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    while (meminfo >> key >> kib) {
        if (key == "MemAvailable:")
            return kib << 10;
        meminfo.ignore(64, '\n');
    }
    return 0;
}

// One string of max_size() units serves every case; no case needs a second block
// beside it. Its length is set directly after reserve(max), and only units near
// its ends are ever written or read: the rest of the 4 GiB stays untouched,
// which spares seconds of page faults.
class StringLimits : public ::testing::Test {
protected:
    static constexpr unsigned max = 0xFFFFFFFDu;

    void SetUp() override {
        if (sizeof(void*) < 8)
            GTEST_SKIP() << "a block of 4 GiB does not fit a 32-bit address space";
        const unsigned long long available = available_bytes();
        if (big == nullptr && available < needed_bytes)
            GTEST_SKIP() << "needs " << (needed_bytes >> 20) << " MiB of available memory, "
                         << "MemAvailable is " << (available >> 20) << " MiB";
        if (big == nullptr) {
            try {
                auto s = std::make_unique<zub::string>();
                s->reserve(max);
                probe::Storage<zub::string>::eos(*s, max);
                big = std::move(s);
            } catch (const std::bad_alloc&) {
                GTEST_SKIP() << "the heap could not supply 4 GiB";
            }
        }
    }
    static void TearDownTestSuite() { big.reset(); }

    static inline std::unique_ptr<zub::string> big; // sole, max_size() units
};

// What a refused edit must leave: the block, the length, the capacity, the share
// count and the units at both ends.
struct Kept {
    const char* block;
    unsigned count;
    char first, last;
};

Kept kept(const zub::string& s) {
    return {s.c_str(), probe::share_count(s), s.c_str()[0], s.c_str()[s.size() - 1]};
}

void expect_kept(const zub::string& s, const Kept& k, unsigned length) {
    EXPECT_EQ(s.c_str(), k.block);
    EXPECT_EQ(s.size(), length);
    EXPECT_EQ(s.capacity(), 0xFFFFFFFDu);
    EXPECT_EQ(probe::share_count(s), k.count);
    EXPECT_EQ(s.c_str()[0], k.first);
    EXPECT_EQ(s.c_str()[length - 1], k.last);
    EXPECT_EQ(s.c_str()[length], '\0');
}

TEST_F(StringLimits, AStringOfMaxSizeUnitsRefusesEveryLongerEditAndChangesNothing) {
    zub::string& s = *big;
    ASSERT_EQ(s.max_size(), max);
    ASSERT_EQ(s.size(), max);
    ASSERT_EQ(s.capacity(), max); // max | 31 would pass the maximum: exactly max
    s.replace(0u, 1u, 1u, 'a');
    s.replace(max - 1, 1u, 1u, 'z');
    EXPECT_STREQ(probe::name(probe::raised_by([] { (void)zub::string(max + 1, 'a'); })),
                 probe::name(Raised::length_error));

    const zub::string one("x"), two("xy"), three("xyz");
    const char* p = three.c_str();
    struct Row {
        const char* name;
        std::function<void(zub::string&)> op;
        bool unshares_first; // would copy the 4 GiB aside before refusing, when shared
    };
    const std::vector<Row> rows = {
        // the new length is max + 1: refused by the maximum
        {"append(1, ch)", [](zub::string& t) { t.append(1, 'b'); }, false},
        {"operator+=(ch)", [](zub::string& t) { t += 'b'; }, false},
        {"append(str), 1 unit", [&](zub::string& t) { t.append(one); }, false},
        {"append(s, 1)", [&](zub::string& t) { t.append(p, 1); }, false},
        {"insert(0, 1, ch)", [](zub::string& t) { t.insert(0u, 1, 'b'); }, false},
        {"insert(L, str), 1 unit", [&](zub::string& t) { t.insert(max, one); }, false},
        {"resize(max + 1)", [](zub::string& t) { t.resize(max + 1); }, false},
        {"reserve(max + 1)", [](zub::string& t) { t.reserve(max + 1); }, false},
        {"replace(0, 0, 1, ch)", [](zub::string& t) { t.replace(0u, 0u, 1u, 'b'); }, true},
        {"replace(L - 1, 1, s, 2)", [&](zub::string& t) { t.replace(max - 1, 1, p, 2); }, true},
        {"str + unit", [](zub::string& t) { (void)(t + 'b'); }, false},
        // the new length is npos: refused by the length check
        {"append(2, ch)", [](zub::string& t) { t.append(2, 'b'); }, false},
        {"append(str), 2 units", [&](zub::string& t) { t.append(two); }, false},
        {"insert(1, s, 2)", [&](zub::string& t) { t.insert(1, p, 2); }, false},
        {"replace(0, 1, 3, ch)", [](zub::string& t) { t.replace(0u, 1u, 3u, 'b'); }, false},
        {"replace(L - 1, npos, s, 3)", [&](zub::string& t) { t.replace(max - 1, npos, p, 3); },
         false},
        // the new length wraps around 32 bits
        {"append(3, ch)", [](zub::string& t) { t.append(3, 'b'); }, false},
        {"append(npos, ch)", [](zub::string& t) { t.append(npos, 'b'); }, false},
        {"append(str), 3 units", [&](zub::string& t) { t.append(three); }, false},
        {"append(str) of itself", [](zub::string& t) { t.append(t); }, false},
        {"insert(L, 3, ch)", [](zub::string& t) { t.insert(max, 3, 'b'); }, false},
        {"insert(0, str, 0, npos)", [&](zub::string& t) { t.insert(0u, three, 0, npos); }, false},
        {"replace(0, 1, 4, ch)", [](zub::string& t) { t.replace(0u, 1u, 4u, 'b'); }, false},
        {"replace(0, 0, str)", [&](zub::string& t) { t.replace(0u, 0u, three); }, false},
        {"str + str of itself", [](zub::string& t) { (void)(t + t); }, false},
    };
    for (const bool shared : {false, true}) {
        zub::string sharer;
        if (shared)
            sharer = s;
        ASSERT_EQ(probe::share_count(s), shared ? 1u : 0u);
        for (const Row& row : rows) {
            if (shared && row.unshares_first)
                continue;
            SCOPED_TRACE(std::string(row.name) + (shared ? ", shared" : ", sole"));
            const Kept before = kept(s);
            EXPECT_STREQ(probe::name(probe::raised_by([&] { row.op(s); })),
                         probe::name(Raised::length_error));
            expect_kept(s, before, max);
            if (shared)
                expect_kept(sharer, before, max);
        }
    }
}

TEST_F(StringLimits, EditsThatLandExactlyOnTheMaximumAreMadeInPlace) {
    zub::string& s = *big;
    const char* const block = s.c_str();
    const zub::string xyz("xyz");
    const auto tail = [&](unsigned n) { return std::string(s.c_str() + s.size() - n, n); };

    s.replace(max - 8, 8, "abcdefgh", 8);
    EXPECT_EQ(s.size(), max);
    EXPECT_EQ(tail(8), "abcdefgh");

    s.erase(max - 3, 3);
    s.append(xyz);
    EXPECT_EQ(s.size(), max);
    EXPECT_EQ(tail(8), "abcdexyz");

    s.erase(max - 3, 3);
    s.insert(max - 4, "XYZ", 3); // moves the one unit behind it
    EXPECT_EQ(s.size(), max);
    EXPECT_EQ(tail(8), "abcdXYZe");

    s.replace(max - 2, 2, "pq", 2);
    s.replace(0u, 1u, 1u, 'Q');
    EXPECT_EQ(s.size(), max);
    EXPECT_EQ(tail(8), "abcdXYpq");
    EXPECT_EQ(s.c_str()[0], 'Q');

    s.resize(max - 1);
    s.resize(max, 'r');
    EXPECT_EQ(tail(8), "abcdXYpr");

    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), max);
    EXPECT_EQ(probe::share_count(s), 0u);
    EXPECT_EQ(s.c_str()[max], '\0');
}

} // namespace

// All skipped is told to CTest as such, not as a pass.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    const bool none_ran =
        run.test_to_run_count() > 0 && run.skipped_test_count() == run.test_to_run_count();
    return failed == 0 && none_ran ? 77 : failed;
}
