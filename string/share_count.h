// SPDX-License-Identifier: BSL-1.0
// The share count of a string's block, and every way it is read and changed,
// and where a text lies relative to a block. Public because the common paths of
// a few members (the copy constructor, the destructor, assignment of a string,
// appending a unit or an array) are compiled into client code. Clients do not
// call these functions by name (namespace detail), but their bodies are binary
// interface: each carries ZUBCPRT_INLINE_ABI, and the comment beside that macro
// in base/config.h says what a change to one of them needs.
//
// The count is the byte just before the first unit of the text: 0 the block is
// sole, 1 to 254 it is shared by the count plus one strings, 255 (the frozen
// mark) it has been handed out for writing and is never shared again.
//
// Strings that share a block may be copied, assigned and destroyed on different
// threads at once, so every change of a count that may be shared is one atomic
// read-modify-write, and a decision that depends on the old value (may it be
// shared? was this the last owner?) is taken from the value the change replaced.
// While the process has a single thread, plain byte operations do the same.
//
// A string that reads its count as sole or frozen goes on to write the units
// in place or to give the block back, so that reading is an acquire: it reads
// the value left by the other owners' drops, each a release, and every change
// of a shared count being a read-modify-write, it synchronises with all of
// them, so their reads of the units happen-before the writes. A relaxed reading would order
// nothing, and another thread could still be reading the units being overwritten. (No other thread
// can change a count read as sole or frozen; one read as shared is only ever lowered, which
// makes a stale reading cost a needless copy.) On x86 an acquire load is the same instruction as a
// relaxed one.
//
// The orderings are named in count_order, and every atomic operation on a
// count takes one of them; the models of the protocol (tests/model) check
// these very values.
//
// The functions that take or drop a share are always inlined: they sit on the
// paths that copy, assign and destroy strings, in client code and in the
// library alike, where a call would cost more than the change itself.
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
ZUBCPRT_INLINE_ABI unsigned char& count_byte(const CharT* text) {
    return reinterpret_cast<unsigned char*>(const_cast<CharT*>(text))[-1];
}

namespace count_order {
// A reading that may tell this string the block is its alone (sole or frozen),
// after which it writes the units or gives the block back: see above.
constexpr int sole_check = __ATOMIC_ACQUIRE;
// A new share, its reading and its exchange: the new owner reaches the units
// through the string it copies, which its caller has ordered already.
constexpr int new_share = __ATOMIC_RELAXED;
// Dropping a share: release for this owner's reads of the units, acquire for
// the last owner, which gives the block back.
constexpr int drop = __ATOMIC_ACQ_REL;
// Freezing: the block was just read as this string's alone.
constexpr int freeze = __ATOMIC_RELAXED;
} // namespace count_order

enum class share_state { sole, shared, frozen };

ZUBCPRT_INLINE_ABI unsigned char load_count(const unsigned char& count) {
    return __atomic_load_n(&count, count_order::sole_check);
}

ZUBCPRT_INLINE_ABI share_state state_of(unsigned char value) {
    return value == 0             ? share_state::sole
           : value == frozen_mark ? share_state::frozen
                                  : share_state::shared;
}

ZUBCPRT_INLINE_ABI share_state state(const unsigned char& count) {
    return state_of(load_count(count));
}

// Tests the count directly, so the release of a block stays small enough to inline.
ZUBCPRT_INLINE_ABI bool is_shared_value(unsigned char value) {
    return value != 0 && value != frozen_mark;
}

ZUBCPRT_INLINE_ABI bool is_shared(const unsigned char& count) {
    return is_shared_value(load_count(count));
}

// A new block belongs to one string and may later be shared; nobody else sees it
// yet. The count's whole unit is set (the wide block's other byte too), so that
// the word through which a single thread changes the count holds no unset byte.
template <class CharT>
ZUBCPRT_INLINE_ABI void mark_sole(CharT* text) {
    text[-1] = CharT();
}

// While the process has a single thread, a count is changed by a plain read and
// write of the 32-bit word at the start of its block, which holds it: a copy and
// the destruction after it are a store of the count and a load of it, and
// processors hand a stored word on to the next load of it at once, where a
// stored byte reaches a load only after several cycles, a delay that a copy
// and its destruction would wait on. The word's other bytes (the wide block's
// first byte, the narrow text's first units) are written back as they were. A narrow block
// with room for fewer than two units (an exact request after a larger one
// failed) is too small for the word, and its byte is changed alone.
// Leaving this path needs no fence: the process stops being single-threaded
// only when this thread creates another, and the creation happens-before all
// that the new thread does, its atomic operations on counts included.
template <class CharT>
class plain_count {
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the count's place in its word");
    static const unsigned int shift = 8 * (sizeof(CharT) - 1); // byte 0 narrow, byte 1 wide
    static const unsigned int word_capacity = 4 / sizeof(CharT) - 2;
    // Read and written as what it is, a word that may hold units of any type.
    typedef unsigned int word __attribute__((may_alias, aligned(1)));

public:
    ZUBCPRT_INLINE_ABI plain_count(const CharT* text, unsigned int cap)
        : start_(reinterpret_cast<unsigned char*>(const_cast<CharT*>(text - 1))),
          word_fits_(__builtin_expect(word_capacity <= cap, true)) {
        if (word_fits_)
            word_ = *reinterpret_cast<const word*>(start_);
        else
            word_ = static_cast<unsigned int>(start_[sizeof(CharT) - 1]) << shift;
    }
    ZUBCPRT_INLINE_ABI unsigned char value() const {
        return static_cast<unsigned char>(word_ >> shift);
    }
    // The caller has checked the value: no carry or borrow leaves the count's byte.
    ZUBCPRT_INLINE_ABI void increment() { store(word_ + (1u << shift)); }
    ZUBCPRT_INLINE_ABI void decrement() { store(word_ - (1u << shift)); }

private:
    ZUBCPRT_INLINE_ABI void store(unsigned int value) {
        if (word_fits_)
            *reinterpret_cast<word*>(start_) = value;
        else
            start_[sizeof(CharT) - 1] = static_cast<unsigned char>(value >> shift);
    }

    unsigned char* start_;
    unsigned int word_;
    bool word_fits_;
};

// Whether ptr points into the units (terminator included) of the block whose
// text starts at text (cap its capacity). Compared as addresses, in one test:
// ptr may belong to any other object, and one below text lies further away
// than the block reaches.
template <class CharT>
ZUBCPRT_INLINE_ABI bool points_into(const CharT* ptr, const CharT* text, unsigned int cap) {
    typedef __UINTPTR_TYPE__ address;
    return text != nullptr && reinterpret_cast<address>(ptr) - reinterpret_cast<address>(text) <=
                                  static_cast<address>(cap) * sizeof(CharT);
}

// Whether the block whose text starts at text is this string's alone (sole
// or frozen), so that its units may change in place.
template <class CharT>
ZUBCPRT_INLINE_ABI bool owns_block(const CharT* text) {
    return text != nullptr && !is_shared(count_byte(text));
}

// Whether a storage step without trim to n units (n > 0) would keep the block as
// it is: the block is this string's alone and holds them. Editing tests this
// first and calls _Grow only when it fails.
template <class CharT>
ZUBCPRT_INLINE_ABI bool has_room(const CharT* text, unsigned int cap, unsigned int n) {
    return n <= cap && owns_block(text);
}

// One more string takes a share of the block whose first unit text points to
// (cap its capacity), if a copy of the whole string may: a frozen block never,
// any other while its count is below the limit. False when the block may not
// be shared; the count is then unchanged.
template <class CharT>
[[gnu::always_inline]] ZUBCPRT_INLINE_ABI bool take_share(const CharT* text, unsigned int cap) {
    if (__builtin_expect(platform::single_threaded(), true)) {
        plain_count<CharT> count(text, cap);
        if (__builtin_expect(sharing_limit <= count.value(), false))
            return false;
        count.increment();
        return true;
    }
    unsigned char& count = count_byte(text);
    unsigned char old = __atomic_load_n(&count, count_order::new_share);
    do {
        if (sharing_limit <= old)
            return false;
    } while (!__atomic_compare_exchange_n(&count, &old, static_cast<unsigned char>(old + 1), true,
                                          count_order::new_share, count_order::new_share));
    return true;
}

// This string gives up its part of the block. True when it was the last owner
// and is to give the block back; false when other owners keep it.
template <class CharT>
[[gnu::always_inline]] ZUBCPRT_INLINE_ABI bool drop_share(const CharT* text, unsigned int cap) {
    if (__builtin_expect(platform::single_threaded(), true)) {
        plain_count<CharT> count(text, cap);
        if (!is_shared_value(count.value()))
            return true;
        count.decrement();
        return false;
    }
    // One lowering, whatever the count: only the single owner of a sole or
    // frozen block sees 0 or 255 replaced, and it gives the block back unread,
    // so the value left in it does not matter. Release as it is lowered, acquire
    // for the last owner: the other owners' reads of the units happen-before
    // the block is given back.
    return !is_shared_value(__atomic_fetch_sub(&count_byte(text), 1, count_order::drop));
}

// The block has been handed out for writing and is never shared again; it
// belongs to this string alone, so no other thread can be changing the count.
ZUBCPRT_INLINE_ABI void freeze(unsigned char& count) {
    __atomic_store_n(&count, frozen_mark, count_order::freeze);
}

// A string leaves the block whose first unit text points to (cap its
// capacity): its share is dropped, and the last owner gives the block back.
template <class CharT>
[[gnu::always_inline]] ZUBCPRT_INLINE_ABI void release_block(CharT* text, unsigned int cap) {
    if (drop_share(text, cap))
        ::operator delete(text - 1);
}

// A string (its fields text, length and cap) moves to another block, a new one
// of its own or one it has just taken a share of, and then leaves its old block.
// The share comes first: the old block may be the same one.
template <class CharT>
[[gnu::always_inline]] ZUBCPRT_INLINE_ABI void
move_to_block(CharT*& text, unsigned int& length, unsigned int& cap, CharT* new_text,
              unsigned int new_length, unsigned int new_cap) {
    CharT* const old_text = text;
    const unsigned int old_cap = cap;
    text = new_text;
    length = new_length;
    cap = new_cap;
    if (old_text != nullptr)
        release_block(old_text, old_cap);
}

} // namespace detail
} // namespace ZUBCPRT_NAMESPACE

#endif
