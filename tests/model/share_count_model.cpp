// SPDX-License-Identifier: BSL-1.0
// The share count's protocol under the C++ memory model, explored by Relacy:
// strings on different threads share one block, take and drop shares, edit or
// freeze it once it is theirs alone, and the last owner gives it back. The
// block's units are checked variables, so any read of them by one owner that
// does not happen-before another owner's write in place, or the write of its
// deallocation, is reported as a data race.
//
// The steps mirror share_count.h (take_share, drop_share, release_block, the
// reading that finds the block sole, freeze); the orderings, the limit and
// the frozen mark are that header's own. The plain path of a process with one
// thread is left out: it ends when that thread creates another, and the creation
// happens-before everything the new thread does.
#include "string/share_count.h"

#include "model.h"

namespace {

namespace lib = ZUBCPRT_NAMESPACE::detail;
using model::order;

// A block of two units, and how often it has been given back.
struct block {
    rl::atomic<unsigned char> count;
    rl::var<int> units[2];
    rl::var<int> given_back;

    // Shared by the given number of strings, each used on one thread only.
    void start(unsigned owners) {
        count($).store(static_cast<unsigned char>(owners - 1), rl::mo_relaxed);
        units[0]($) = 'a';
        units[1]($) = 'b';
        given_back($) = 0;
    }

    // An owner's read of the text.
    void read() { RL_ASSERT(units[0]($) == 'a' && units[1]($) == 'b'); }

    // take_share: refused at the limit, with the count left as it was.
    bool take_share() {
        const rl::memory_order take = order(lib::count_order::new_share);
        unsigned char old = count($).load(take);
        do {
            if (lib::sharing_limit <= old)
                return false;
        } while (
            !count($).compare_exchange_weak(old, static_cast<unsigned char>(old + 1), take, take));
        return true;
    }

    // release_block: the drop, and the give-back by the last owner, which
    // deallocation does as a write of the whole block.
    void release() {
        const unsigned char old =
            count($).fetch_sub(1, order(lib::count_order::drop, model::count_drop));
        if (lib::is_shared_value(old))
            return;
        RL_ASSERT(given_back($) == 0);
        given_back($) = 1;
        units[0]($) = 0;
        units[1]($) = 0;
    }

    // owns_block, has_room, _Split: the reading from which an owner decides to
    // write in place.
    bool alone() {
        return !lib::is_shared_value(
            count($).load(order(lib::count_order::sole_check, model::count_sole_check)));
    }

    // An edit: in place when the block is this owner's alone; otherwise the
    // owner copies the units and leaves the block. True when it still owns it.
    bool edit() {
        if (alone()) {
            units[0]($) = 'x';
            return true;
        }
        read();
        release();
        return false;
    }

    // _Freeze and a write through the pointer it hands out, as edit does.
    bool freeze_and_write() {
        if (alone()) {
            count($).store(lib::frozen_mark, order(lib::count_order::freeze));
            units[1]($) = 'y';
            return true;
        }
        read();
        release();
        return false;
    }
};

// One owner reads and leaves; the other edits, in place if it sees itself
// alone, and leaves last.
struct edit_after_drop : rl::test_suite<edit_after_drop, 2> {
    block b;
    void before() { b.start(2); }
    void thread(unsigned index) {
        if (index == 0) {
            b.read();
            b.release();
        } else if (b.edit()) {
            b.release();
        }
    }
    void after() { RL_ASSERT(b.given_back($) == 1); }
};

// One owner takes a further share for a copy of its string, reads, and leaves
// with both; the other freezes and writes. The drops after the share taken with
// a relaxed exchange still order the reads before the write.
struct freeze_after_copy_and_drops : rl::test_suite<freeze_after_copy_and_drops, 2> {
    block b;
    void before() { b.start(2); }
    void thread(unsigned index) {
        if (index == 0) {
            RL_ASSERT(b.take_share());
            b.read();
            b.release();
            b.release();
        } else if (b.freeze_and_write()) {
            b.release();
        }
    }
    void after() { RL_ASSERT(b.given_back($) == 1); }
};

// The last owners read and leave at once: the block goes back exactly once,
// after every owner's read.
struct last_owners_leave : rl::test_suite<last_owners_leave, 3> {
    block b;
    void before() { b.start(3); }
    void thread(unsigned) {
        b.read();
        b.release();
    }
    void after() { RL_ASSERT(b.given_back($) == 1); }
};

// Racing copies near the limit: the count never passes it, and a refused copy
// leaves it unchanged.
struct copies_at_the_limit : rl::test_suite<copies_at_the_limit, 2> {
    block b;
    void before() { b.start(lib::sharing_limit); } // one share short of the limit
    void thread(unsigned) {
        if (b.take_share()) {
            RL_ASSERT(b.count($).load(rl::mo_relaxed) <= lib::sharing_limit);
            b.read();
            b.release();
        } else {
            b.read(); // a copy of its own
        }
    }
    void after() {
        RL_ASSERT(b.count($).load(rl::mo_relaxed) == lib::sharing_limit - 1);
        RL_ASSERT(b.given_back($) == 0);
    }
};

} // namespace

int main() {
    model::outcome all;
    model::run<edit_after_drop>(all, "an edit in place after a drop", rl::sched_full, 0);
    model::run<freeze_after_copy_and_drops>(all, "a freeze after a copy and drops", rl::sched_full,
                                            0);
    model::run<last_owners_leave>(all, "the last owners leave at once", rl::sched_full, 0);
    model::run<copies_at_the_limit>(all, "copies at the limit", rl::sched_full, 0);
    return model::verdict(all);
}
