// The share count of a string's block, and every way it is read and changed.
// Public only because the copy constructor and the destructor take their common
// path inline in client code; not part of the interface (namespace detail).
//
// The count is the byte just before the first unit of the text: 0 the block is
// private, 1 to 254 it is shared by the count plus one strings, 255 (the frozen
// mark) it has been handed out for writing and is never shared again.
//
// Strings that share a block may be copied, assigned and destroyed on different
// threads at once, so every change of a count that may be shared is one atomic
// read-modify-write, and a decision that depends on the old value (may it be
// shared? was this the last owner?) is taken from the value the change replaced.
// While the process has a single thread, plain byte operations do the same.
// Loads are relaxed: a count read as private or frozen can only be changed by
// this string's own thread, and one read as shared is only ever lowered by the
// other owners, which makes a stale reading cost a needless copy at worst.
#ifndef ZUBCPRT_STRING_SHARE_COUNT_H
#define ZUBCPRT_STRING_SHARE_COUNT_H

#include "../platform/threads.h"

namespace ZUBCPRT_NAMESPACE {
namespace detail {

const unsigned char frozen_mark = 255;
// A block is shared only while its count is below this.
const unsigned char sharing_limit = 254;

// The share count of the block whose first unit text points to: the byte just
// before that unit, byte 0 of a narrow block and byte 1 of a wide one.
template <class CharT>
unsigned char& count_byte(const CharT* text) {
    return reinterpret_cast<unsigned char*>(const_cast<CharT*>(text))[-1];
}

enum class share_state { owned, shared, frozen };

inline unsigned char load_count(const unsigned char& count) {
    return __atomic_load_n(&count, __ATOMIC_RELAXED);
}

inline share_state state_of(unsigned char value) {
    return value == 0             ? share_state::owned
           : value == frozen_mark ? share_state::frozen
                                  : share_state::shared;
}

inline share_state state(const unsigned char& count) { return state_of(load_count(count)); }

// Tests the count directly, so the release of a block stays small enough to inline.
inline bool is_shared_value(unsigned char value) { return value != 0 && value != frozen_mark; }

inline bool is_shared(const unsigned char& count) { return is_shared_value(load_count(count)); }

// A new block belongs to one string and may later be shared; nobody else sees it yet.
inline void start_owned(unsigned char& count) { count = 0; }

// One more string takes a share of the block, if a copy of the whole string may:
// a frozen block never, any other while its count is below the limit. False
// when the block may not be shared; the count is then unchanged.
inline bool take_share(unsigned char& count) {
    if (platform::single_threaded()) {
        if (sharing_limit <= count)
            return false;
        ++count;
        return true;
    }
    unsigned char old = load_count(count);
    do {
        if (sharing_limit <= old)
            return false;
    } while (!__atomic_compare_exchange_n(&count, &old, static_cast<unsigned char>(old + 1), true,
                                          __ATOMIC_RELAXED, __ATOMIC_RELAXED));
    return true;
}

// This string gives up its part of the block. True when it was the last owner
// and is to give the block back; false when other owners keep it.
inline bool drop_share(unsigned char& count) {
    if (platform::single_threaded()) {
        if (!is_shared_value(count))
            return true;
        --count;
        return false;
    }
    // Acquire as the count is read, release as it is lowered: the other owners'
    // reads of the units happen-before the last owner gives the block back.
    unsigned char old = __atomic_load_n(&count, __ATOMIC_ACQUIRE);
    do {
        if (!is_shared_value(old))
            return true;
    } while (!__atomic_compare_exchange_n(&count, &old, static_cast<unsigned char>(old - 1), true,
                                          __ATOMIC_RELEASE, __ATOMIC_ACQUIRE));
    return false;
}

// The block has been handed out for writing and is never shared again; it
// belongs to this string alone, so no other thread can be changing the count.
inline void freeze(unsigned char& count) {
    __atomic_store_n(&count, frozen_mark, __ATOMIC_RELAXED);
}

// A string leaves the block whose first unit text points to: its share is
// dropped, and the last owner gives the block back.
template <class CharT>
void release_block(CharT* text) {
    if (drop_share(count_byte(text)))
        ::operator delete(text - 1);
}

} // namespace detail
} // namespace ZUBCPRT_NAMESPACE

#endif
