// The string's storage and sharing: the fields, the block and its share count,
// and the core of the lifecycle (see the layout drawn in basic_string.h).
// Included once, by string.cpp.
//
// One rule runs through this file beside the ones drawn in the header: a string
// never gives its block back, or drops its share of it, before the block that
// replaces it is in hand. A failed allocation then leaves the string exactly as it
// was: text, capacity and share count.
#include <cstdint>
#include <new>
#include <utility>

namespace zub {
namespace {

const unsigned char frozen_mark = 255;
// A block is shared only while its count is below this.
const unsigned char sharing_limit = 254;
// The five low bits of every rounded capacity, and the largest capacity that an
// assignment of a whole new value keeps.
const unsigned int small_capacity = 31;

inline bool is_shared(unsigned char count) { return count != 0 && count != frozen_mark; }

// One request to the global allocation operator: cap units of text plus the
// share count's unit and the terminator's.
template <class CharT>
CharT* request_block(unsigned int cap) {
    return static_cast<CharT*>(::operator new((static_cast<std::size_t>(cap) + 2) * sizeof(CharT)));
}

// The text of a new private block with room for n units (n <= max): n with its
// five low bits set, or exactly n when that is too large or its request fails.
// cap receives the capacity obtained. A failure of the request for exactly n
// reaches the caller.
template <class CharT>
CharT* allocate_text(unsigned int n, unsigned int max, unsigned int& cap) {
    cap = n | small_capacity;
    if (max < cap)
        cap = n;
    CharT* block;
    try {
        block = request_block<CharT>(cap);
    } catch (const std::bad_alloc&) { // only exhaustion; a forced unwind must go on
        cap = n;
        block = request_block<CharT>(cap);
    }
    CharT* const text = block + 1;
    reinterpret_cast<unsigned char*>(text)[-1] = 0; // private
    return text;
}

// Whether ptr points into the units (terminator included) of the block whose
// text starts at text. Compared as addresses: ptr may belong to any other object.
template <class CharT>
bool points_into(const CharT* ptr, const CharT* text, unsigned int cap) {
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(ptr);
    const std::uintptr_t first = reinterpret_cast<std::uintptr_t>(text);
    return text != nullptr && first <= at && at <= first + cap * sizeof(CharT);
}

} // namespace

template <class CharT, class Traits, class Alloc>
const typename basic_string<CharT, Traits, Alloc>::size_type
    basic_string<CharT, Traits, Alloc>::npos;

template <class CharT, class Traits, class Alloc>
const CharT* basic_string<CharT, Traits, Alloc>::_Nullstr() {
    // The static empty terminator: read-only, constant-initialised, exported.
    static const CharT _C = 0;
    return &_C;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::_Pdif(const_pointer last, const_pointer first) {
    // Only last is tested: the iterator of a string without storage is null.
    return last == nullptr ? 0 : static_cast<size_type>(last - first);
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::pointer
basic_string<CharT, Traits, Alloc>::_Psum(pointer ptr, size_type n) {
    return ptr == nullptr ? nullptr : ptr + n;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::const_pointer
basic_string<CharT, Traits, Alloc>::_Psum(const_pointer ptr, size_type n) {
    return ptr == nullptr ? nullptr : ptr + n;
}

template <class CharT, class Traits, class Alloc>
unsigned char& basic_string<CharT, Traits, Alloc>::_Refcnt(const CharT* text) {
    // The byte just before the first unit: byte 0 of a narrow block, byte 1 of a
    // wide one.
    return reinterpret_cast<unsigned char*>(const_cast<CharT*>(text))[-1];
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Eos(size_type n) {
    _Length = n;
    Traits::assign(_Text[n], CharT());
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Tidy(bool release) {
    if (release && _Text != nullptr) {
        unsigned char& count = _Refcnt(_Text);
        if (is_shared(count))
            --count; // the other owners keep the block
        else
            ::operator delete(_Text - 1);
    }
    _Text = nullptr;
    _Length = 0;
    _Reserved = 0;
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Copy(size_type n) {
    size_type cap;
    CharT* const new_text = allocate_text<CharT>(n, max_size(), cap);
    const size_type kept = _Length < cap ? _Length : cap;
    if (kept != 0)
        Traits::copy(new_text, _Text, kept);
    _Tidy(true);
    _Text = new_text;
    _Reserved = cap;
    _Eos(kept);
}

template <class CharT, class Traits, class Alloc>
bool basic_string<CharT, Traits, Alloc>::_Grow(size_type n, bool trim) {
    if (max_size() < n)
        _Xlen();
    if (_Text != nullptr && is_shared(_Refcnt(_Text))) {
        if (n == 0) {
            --_Refcnt(_Text);
            _Tidy();
            return false;
        }
        _Copy(n);
        return true;
    }
    if (n == 0) {
        if (trim)
            _Tidy(true);
        else if (_Text != nullptr)
            _Eos(0);
        return false;
    }
    if (!trim) {
        if (_Reserved < n)
            _Copy(n);
    } else if (small_capacity < _Reserved || _Reserved < n) {
        // A whole new value follows, so no unit moves to the new block; but the
        // old block goes back only once the new one is in hand.
        size_type cap;
        CharT* const new_text = allocate_text<CharT>(n, max_size(), cap);
        _Tidy(true);
        _Text = new_text;
        _Reserved = cap;
        _Eos(0);
    }
    return true;
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Split() {
    // The private copy (of capacity _Length | 31) is made before the share is
    // dropped; a shared string without units just leaves the block.
    if (_Text != nullptr && is_shared(_Refcnt(_Text)))
        _Grow(_Length);
}

template <class CharT, class Traits, class Alloc>
void basic_string<CharT, Traits, Alloc>::_Freeze() {
    _Split();
    if (_Text != nullptr)
        _Refcnt(_Text) = frozen_mark;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const Alloc& al) : _Alloc(al) {
    _Tidy();
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const basic_string& str) : _Alloc(str._Alloc) {
    _Tidy();
    assign(str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::basic_string(const CharT* ptr, const Alloc& al) : _Alloc(al) {
    _Tidy();
    assign(ptr, Traits::length(ptr));
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>::~basic_string() {
    _Tidy(true);
}

// The sharing assignment has its own path for a string given itself.
template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::operator=(const basic_string& str) {
    return assign(str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::assign(const basic_string& str) {
    return assign(str, 0, npos);
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>&
basic_string<CharT, Traits, Alloc>::assign(const basic_string& str, size_type pos, size_type n) {
    if (str._Length < pos)
        _Xran();
    if (str._Length - pos < n)
        n = str._Length - pos;
    if (this == &str) {
        // Keep the n units at pos in this block, the effect of erase(pos + n)
        // followed by erase(0, pos). Keeping none leaves the block with length 0.
        _Split();
        if (pos + n < _Length && _Grow(pos + n))
            _Eos(pos + n);
        if (0 < pos) {
            Traits::move(_Text, _Text + pos, n);
            if (_Grow(n))
                _Eos(n);
        }
    } else if (0 < n && n == str._Length && _Refcnt(str._Text) < sharing_limit) {
        // The whole of a non-empty string: take a share of its block. This is the
        // only place where a block becomes shared.
        _Tidy(true);
        _Text = str._Text;
        _Length = str._Length;
        _Reserved = str._Reserved;
        ++_Refcnt(_Text);
    } else if (_Grow(n, true)) {
        // str's text is read only now: if str shared this string's block, the block
        // lives on with str.
        Traits::copy(_Text, str.c_str() + pos, n);
        _Eos(n);
    }
    return *this;
}

template <class CharT, class Traits, class Alloc>
basic_string<CharT, Traits, Alloc>& basic_string<CharT, Traits, Alloc>::assign(const CharT* ptr,
                                                                               size_type n) {
    if (n != 0 && points_into(ptr, _Text, _Reserved) && !is_shared(_Refcnt(_Text))) {
        // Units of this string's own block, which the trim rule would either keep
        // (move them to the front in place) or replace (read them into the new
        // block first). A shared block outlives the replacement with its other
        // owners, so that case needs nothing special.
        if (_Reserved <= small_capacity && n <= _Reserved) {
            Traits::move(_Text, ptr, n);
            _Eos(n);
        } else {
            // aside takes the units into a block of its own, then takes this
            // string's old block away with it.
            basic_string aside;
            aside.assign(ptr, n);
            std::swap(_Text, aside._Text);
            std::swap(_Length, aside._Length);
            std::swap(_Reserved, aside._Reserved);
        }
        return *this;
    }
    if (_Grow(n, true)) {
        Traits::copy(_Text, ptr, n);
        _Eos(n);
    }
    return *this;
}

template <class CharT, class Traits, class Alloc>
typename basic_string<CharT, Traits, Alloc>::size_type
basic_string<CharT, Traits, Alloc>::max_size() const {
    // The block of _Reserved + 2 units must stay within 32 bits of bytes:
    // 0xFFFFFFFD narrow, 0x7FFFFFFD wide.
    return 0xFFFFFFFFu / sizeof(CharT) - 2;
}

} // namespace zub
