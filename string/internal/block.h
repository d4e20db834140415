// SPDX-License-Identifier: BSL-1.0
// The rules of a string's storage block that only the library needs: the
// capacity rounding, how a block is allocated, whether a source lies in the
// block a change may move, and the checking builds' self-checks. Internal:
// included by the string sources only, never by a public header. The share
// count, its three states and the tests of where a text lies that the inline
// paths use are in share_count.h.
//
// Every member of an exported class is exported, private ones included, so
// client modules can call them, and a member added for the library's own use
// would join that interface for good. A new helper is therefore a free function
// in the detail namespace that takes the fields (_Text, _Length, _Reserved) it needs:
// here, or in the one source file that alone uses it. Never a new member of
// basic_string, nor a friend, nor a lambda inside a member: its call operator
// would be exported with the member around it.
//
// Every read and change of the share count goes through the few functions of
// share_count.h, so that how the count is read and written is decided there alone.
#ifndef ZUBCPRT_STRING_BLOCK_H
#define ZUBCPRT_STRING_BLOCK_H

#include "../../except/stdexcept.h"
#include "../../platform/internal/runtime.h"
#include "../../platform/internal/tsan.h"
#include "../share_count.h"

namespace ZUBCPRT_NAMESPACE {
namespace detail {

// The five low bits of every rounded capacity, and the largest capacity that an
// assignment of a whole new value keeps.
const unsigned int small_capacity = 31;

// Allocation

// One request to the global allocation operator: cap units of text plus the
// share count's unit and the terminator's. It raises bad_alloc when the request
// cannot be met: the operator's own, or the library's where the operator returns
// null (the Windows C runtime's without a new handler), before anything changes.
template <class CharT>
CharT* request_block(unsigned int cap) {
    void* const raw = platform::allocate((static_cast<std::size_t>(cap) + 2) * sizeof(CharT));
    if (raw == nullptr)
        throw std::bad_alloc();
    return static_cast<CharT*>(raw);
}

// The text of a new sole block with room for n units (n <= max): n with its
// five low bits set, or exactly n when that is too large or its request fails.
// cap receives the capacity obtained. A failure of the request for exactly n
// reaches the caller.
template <class CharT>
CharT* allocate_text(unsigned int n, unsigned int max, unsigned int& cap) {
    cap = n | small_capacity;
    if (max < cap)
        cap = n;
    CharT* raw;
    try {
        raw = request_block<CharT>(cap);
    } catch (const std::bad_alloc&) { // only exhaustion; a forced unwind must go on
        cap = n;
        raw = request_block<CharT>(cap);
    }
    CharT* const text = raw + 1;
    mark_sole(text);
    return text;
}

// The library's own drops and takes of a block, as ThreadSanitizer sees them.
// A client built with the sanitizer sees its inline paths' changes of a count
// but none of the library's, so a block that another owner left inside the
// library, and that this thread then writes in place or gives back, would be
// reported as raced. Told of each drop (a release, and an acquire for the last
// owner) and of each reading that finds the block this string's alone (an
// acquire), the sanitizer orders the units as the count does. Without the
// sanitizer's runtime each costs one test of an address.

// release_block, told.
template <class CharT>
void leave_block(CharT* text, unsigned int cap) {
    if (!platform::tsan::present()) {
        release_block(text, cap);
        return;
    }
    unsigned char* const count = &count_byte(text);
    platform::tsan::release(count);
    if (drop_share(text, cap)) {
        platform::tsan::acquire(count);
        ::operator delete(text - 1);
    }
}

// move_to_block, told.
template <class CharT>
void settle_in_block(CharT*& text, unsigned int& length, unsigned int& cap, CharT* new_text,
                     unsigned int new_length, unsigned int new_cap) {
    CharT* const old_text = text;
    const unsigned int old_cap = cap;
    text = new_text;
    length = new_length;
    cap = new_cap;
    if (old_text != nullptr)
        leave_block(old_text, old_cap);
}

// A reading that found the block this string's alone, told.
template <class CharT>
bool taken_alone(const CharT* text, bool alone) {
    if (alone && platform::tsan::present())
        platform::tsan::acquire(&count_byte(text));
    return alone;
}

// owns_block, has_room and !is_shared, told.
template <class CharT>
bool block_alone(const CharT* text) {
    return taken_alone(text, owns_block(text));
}
template <class CharT>
bool room_alone(const CharT* text, unsigned int cap, unsigned int n) {
    return n <= cap && block_alone(text);
}
template <class CharT>
bool shared_block(const CharT* text) {
    return text != nullptr && !block_alone(text);
}

// Where a text lies (points_into, owns_block and has_room are in share_count.h,
// for the inline paths)

// True when a change to the string whose block starts at text may move or give
// back the n units from ptr before it reads them: they lie in its block, and the
// block is sole or frozen. A shared block needs no care: the change first moves
// the string to a block of its own and leaves the shared one, untouched, to its
// other owners. A valid source that reaches into the block starts in it.
template <class CharT>
bool source_in_block(const CharT* ptr, unsigned int n, const CharT* text, unsigned int cap) {
    return n != 0 && owns_block(text) && points_into(ptr, text, cap);
}

// Self-checks, compiled only into checking builds (ZUBCPRT_CHECK_BLOCKS): a
// block that breaks a rule stops the program at once, inside the operation that
// broke it, instead of misleading a later one.

// The share states that a worker may leave the block in.
enum class allowed {
    any,      // any state, shared included
    unshared, // this string alone: sole or frozen
    sole,     // this string alone, and not frozen: a new block
    frozen,
};

inline bool permits(allowed states, share_state now) {
    switch (states) {
    case allowed::any:
        return true;
    case allowed::unshared:
        return now != share_state::shared;
    case allowed::sole:
        return now == share_state::sole;
    case allowed::frozen:
        return now == share_state::frozen;
    }
    return false;
}

[[noreturn]] inline void block_fault() {
    __builtin_trap(); // no runtime library call: the same on every target
}

// The fields of a string between operations: no text exactly when length and
// capacity are 0; otherwise length <= capacity <= max, the terminator in place,
// room for at least `room` units, and a share state that `states` permits.
template <class CharT>
void check_block(const CharT* text, unsigned int length, unsigned int cap, unsigned int max,
                 allowed states = allowed::any, unsigned int room = 0) {
#if defined(ZUBCPRT_CHECK_BLOCKS)
    if (text == nullptr) {
        if (length != 0 || cap != 0 || room != 0)
            block_fault();
        return;
    }
    if (cap < length || max < cap || cap < room || text[length] != CharT() ||
        !permits(states, state(count_byte(text))))
        block_fault();
#else
    static_cast<void>(text);
    static_cast<void>(length);
    static_cast<void>(cap);
    static_cast<void>(max);
    static_cast<void>(states);
    static_cast<void>(room);
#endif
}

// A block just made for n units holds n with its five low bits set, or exactly n
// when that was more than max or could not be had.
inline void check_new_capacity(unsigned int cap, unsigned int n, unsigned int max) {
#if defined(ZUBCPRT_CHECK_BLOCKS)
    if (cap != n && (cap != (n | small_capacity) || max < cap))
        block_fault();
#else
    static_cast<void>(cap);
    static_cast<void>(n);
    static_cast<void>(max);
#endif
}

} // namespace detail
} // namespace ZUBCPRT_NAMESPACE

#endif
