// SPDX-License-Identifier: BSL-1.0
// A block passes from two owners to one across threads: one thread reads its
// copy and drops it, and the other, once it sees the count fall, edits the units
// in place or gives the block back. The reads on the first thread must
// happen-before that through the share count alone: the waiting thread reads the
// count relaxed, so the test itself orders nothing. Under ThreadSanitizer a
// missing edge shows as a race on the units or on the block's deallocation;
// elsewhere the texts and the blocks are still checked.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "support/storage_states.h"

namespace {

template <class S>
struct HandOver : ::testing::Test, probe::Units<S> {};
TYPED_TEST_SUITE(HandOver, probe::StringTypes);

// Another thread compares theirs, terminator included, with want and destroys
// it; the returned thread is still to be joined. One comparison of the whole
// text reads every unit as one range, which ThreadSanitizer keeps in full
// (single reads of many units would push each other out of its history).
template <class S>
std::thread read_and_drop(std::optional<S>& theirs, const probe::Host<typename S::value_type>& want,
                          bool& same) {
    return std::thread([&theirs, &want, &same] {
        same = theirs->size() == want.size() &&
               std::memcmp(theirs->c_str(), want.c_str(), (want.size() + 1) * sizeof(want[0])) == 0;
        theirs.reset();
    });
}

// Until the other owner's drop shows in the count, without ordering anything.
template <class S>
void wait_until_alone(const S& mine) {
    while (probe::share_count(mine) != 0)
        std::this_thread::yield();
}

// ThreadSanitizer keeps a few accesses per 8 bytes, and records the partial
// cells at the ends of a range unit by unit, pushing each other out. So the
// edits write the middle of the text, and its 22 units end the narrow and the
// wide block's range at a cell's end, with the terminator in a whole cell.
TYPED_TEST(HandOver, AnEditInPlaceFollowsTheOtherOwnersReads) {
    using S = TypeParam;
    using U = typename S::value_type;
    const U two[] = {this->u('x'), this->u('y')};
    const S twenty = this->text("twenty units of text");
    struct Row {
        const char* name;
        std::function<void(S&)> edit;
        const char* expected;
    };
    const std::vector<Row> rows = {
        {"operator+=(unit)", [&](S& s) { s += this->u('!'); }, "shared by two then one!"},
        {"append(ptr, n)", [&](S& s) { s.append(two, 2); }, "shared by two then onexy"},
        {"append(n, unit)", [&](S& s) { s.append(2, this->u('!')); }, "shared by two then one!!"},
        {"insert(pos, ptr, n)", [&](S& s) { s.insert(12, two, 2); }, "shared by twxyo then one"},
        {"erase(pos, n)", [](S& s) { s.erase(8, 4); }, "shared bo then one"},
        {"replace(pos, n, ptr, n)", [&](S& s) { s.replace(8, 4, two, 2); }, "shared bxyo then one"},
        {"operator[](pos) written", [&](S& s) { s[12] = this->u('T'); }, "shared by twT then one"},
        {"assign(ptr, n)", [&](S& s) { s.assign(twenty.c_str(), 20); }, "twenty units of text"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        S mine = this->text("shared by two then one");
        const U* const block = mine.c_str();
        std::optional<S> theirs(mine);
        const probe::Host<U> want = this->host("shared by two then one");
        bool same = false;
        std::thread other = read_and_drop(theirs, want, same);
        wait_until_alone(mine);
        row.edit(mine);
        other.join();
        EXPECT_TRUE(same);
        EXPECT_EQ(probe::to_host(mine), this->host(row.expected));
        EXPECT_EQ(mine.c_str(), block) << "the edit was to stay in the block";
    }
}

TYPED_TEST(HandOver, TheLastOwnerGivesTheBlockBackAfterTheOtherOwnersReads) {
    using S = TypeParam;
    std::optional<S> mine(this->text("shared text"));
    std::optional<S> theirs(*mine);
    const probe::Host<typename S::value_type> want = this->host("shared text");
    bool same = false;
    std::thread other = read_and_drop(theirs, want, same);
    wait_until_alone(*mine);
    mine.reset(); // the last owner: the block goes back here
    other.join();
    EXPECT_TRUE(same);
}

} // namespace
