// SPDX-License-Identifier: BSL-1.0
// basic_string: a reference-counted, copy-on-write string of 8-bit or 16-bit units.
//
// The object holds four fields, in this order:
//
//     _Alloc     one byte, the allocator object (stateless, interchangeable)
//     _Text      first unit of the characters, or null when there is no storage
//     _Length    number of units, 32 bits
//     _Reserved  capacity in units, the terminator not counted, 32 bits
//
// On i386 the object is 16 bytes with the fields at 0, 4, 8 and 12.
//
// The storage block, from the global operator new, holds _Reserved + 2 units:
//
//     narrow:  [count][u1 ... uR][room for the terminator]        bytes
//     wide:    [unused][count][u1 ... uR][room for the terminator]  bytes / units
//                       ^ _Text - 1 byte     ^ _Text
//
// The share count is always the byte just before *_Text (_Refcnt):
//
//     0        sole: one owner, which may later share the block
//     1..254   shared by count + 1 strings: nobody changes the units in place
//     255      frozen: one owner that has handed out a writable pointer,
//              reference or iterator; the block is never shared again
//
// Invariants between operations: _Text null exactly when _Length and _Reserved are
// 0; otherwise _Length <= _Reserved <= max_size() and _Text[_Length] == 0 (units
// before it may be 0 too: lengths are recorded, never measured). A string without
// storage reads as the static empty terminator _Nullstr().
//
// Copying a whole non-empty string shares its block (the count rises) while the
// count is below 254; every change to the units first makes the block sole
// (_Grow, _Split or _Freeze); every writable accessor freezes it. Strings that
// share a block may be used on different threads at once: the count changes
// atomically once the process has threads (share_count.h).
//
// Capacities are the requested length with its five low bits set (31, 63, 95 ...),
// growth is linear, and an assignment of a whole new value gives back a sole
// block of more than 31 units.
//
// The members of the standard's later spelling (push_back, front, clear, the
// braced lists of units ...) are written in this header on the exported ones
// and are not exported themselves (ZUBCPRT_HEADER_ONLY): each says what it does
// to a shared or frozen block. Counts that come from outside, as size_t, are
// checked against max_size() before anything is copied, so none wraps to 32
// bits. Texts of another library (zubcprt/std.h: the host's standard strings)
// convert both ways, explicitly, through text_traits.
#ifndef ZUBCPRT_STRING_BASIC_STRING_H
#define ZUBCPRT_STRING_BASIC_STRING_H

#include "../base/config.h"
#include "../except/raise.h"
#include "../platform/initializer_list.h"
#include "allocator.h"
#include "char_traits.h"
#include "reverse_iterator.h"
#include "share_count.h"

namespace ZUBCPRT_NAMESPACE {

namespace detail {

typedef decltype(sizeof 0) size_t;

template <bool Condition, class T = void>
struct enable_if {};
template <class T>
struct enable_if<true, T> {
    typedef T type;
};

template <class A, class B>
struct is_same {
    static const bool value = false;
};
template <class A>
struct is_same<A, A> {
    static const bool value = true;
};

// How a text type T of another library converts to and from a string of CharT
// units. Nothing is such a text here: zubcprt/std.h tells the strings about the
// host's standard strings and views. A specialisation with from_text has
//     static const Unit* data(const T&);   static size_t size(const T&);
// for some unit type Unit, and one with to_text has
//     static T make(const CharT* units, unsigned int n);
template <class T, class CharT>
struct text_traits {
    static const bool from_text = false;
    static const bool to_text = false;
};

// A count of units from outside, where counts are size_t, as one of s's: a count
// above max_size() raises length_error, before anything is copied, so that it
// never wraps to 32 bits.
template <class S>
typename S::size_type checked_count(const S& s, size_t n) {
    if (s.max_size() < n)
        _Xlen();
    return static_cast<typename S::size_type>(n);
}

template <bool Same>
struct same_unit {};

template <class S, class Unit>
void assign_units(S& s, const Unit* units, typename S::size_type n, same_unit<true>) {
    s.assign(units, n);
}

// Units of another type are converted by value, a piece at a time through a
// small buffer, into the one block reserved for them: reading them through a
// pointer to S's units would break the aliasing rules (char16_t is not
// unsigned short).
template <class S, class Unit>
void assign_units(S& s, const Unit* units, typename S::size_type n, same_unit<false>) {
    typedef typename S::value_type CharT;
    typedef typename S::size_type size_type;
    s.reserve(n);
    CharT piece[64];
    for (size_type rest = n; rest != 0;) {
        const size_type count = rest < 64u ? rest : 64u;
        for (size_t i = 0; i != count; ++i)
            piece[i] = static_cast<CharT>(units[i]);
        s.append(piece, count);
        units += count;
        rest -= count;
    }
}

// s, a string without storage, takes the n units from units, each converted by
// value; embedded null units are kept. One block, sole, of capacity n OR 31.
template <class S, class Unit>
void assign_units(S& s, const Unit* units, size_t n) {
    assign_units(s, units, checked_count(s, n),
                 same_unit<is_same<Unit, typename S::value_type>::value>());
}

} // namespace detail

template <class CharT, class Traits = char_traits<CharT>, class Alloc = allocator<CharT>>
class ZUBCPRT_API basic_string {
public:
    typedef Traits traits_type;
    typedef Alloc allocator_type;
    typedef CharT value_type;
    typedef unsigned int size_type;
    typedef int difference_type;
    typedef CharT* pointer;
    typedef const CharT* const_pointer;
    typedef CharT& reference;
    typedef const CharT& const_reference;
    typedef CharT* iterator;
    typedef const CharT* const_iterator;
    typedef ZUBCPRT_NAMESPACE::reverse_iterator<iterator, value_type, reference, pointer,
                                                difference_type>
        reverse_iterator;
    typedef ZUBCPRT_NAMESPACE::reverse_iterator<const_iterator, value_type, const_reference,
                                                const_pointer, difference_type>
        const_reverse_iterator;

    static const size_type npos = 0xFFFFFFFF;

    // Parameters: pos and n are a position in this string and a count of its
    // units; str, ptr and ch a source string, array or unit; spos and sn the
    // source's position and count where pos and n are taken; first and last a
    // range of this string's units, or of the source's where none is taken.
    // Construction (a string without storage, a share or copy of another string,
    // a counted or zero-terminated text, n copies of a unit, a range of units).
    explicit basic_string(const Alloc& al = Alloc());
    // A copy of a whole non-empty string takes a share of its block, inline: the
    // common case of a copy costs one change of the count.
    ZUBCPRT_INLINE_ABI basic_string(const basic_string& str) : _Alloc(str._Alloc) {
        // The fields are read before the count byte is written, which may alias them.
        CharT* const text = str._Text;
        const size_type length = str._Length;
        const size_type reserved = str._Reserved;
        if (length != 0 && detail::take_share(text, reserved)) {
            _Text = text;
            _Length = length;
            _Reserved = reserved;
        } else {
            _Tidy();
            assign(str, 0, npos);
        }
    }
    basic_string(const basic_string& str, size_type pos, size_type n = npos,
                 const Alloc& al = Alloc());
    basic_string(const CharT* ptr, size_type n, const Alloc& al = Alloc());
    basic_string(const CharT* ptr, const Alloc& al = Alloc());
    basic_string(size_type n, CharT ch, const Alloc& al = Alloc());
    // The result is frozen: a later copy of it copies the units.
    basic_string(const CharT* first, const CharT* last, const Alloc& al = Alloc());
    // A braced list of units, {'a', 'b'} (it wins over n copies of a unit, as in
    // the standard string): the counted constructor's result, a sole block of
    // capacity size OR 31, not frozen as the range constructor's is.
    ZUBCPRT_HEADER_ONLY basic_string(std::initializer_list<CharT> il, const Alloc& al = Alloc())
        : basic_string(al) {
        assign(il.begin(), detail::checked_count(*this, il.size()));
    }
    // A text of another library (text_traits; zubcprt/std.h), its units copied
    // by value into a sole block as the counted constructor makes it.
    template <class Text,
              class = typename detail::enable_if<detail::text_traits<Text, CharT>::from_text>::type>
    explicit basic_string(const Text& text, const Alloc& al = Alloc()) : basic_string(al) {
        typedef detail::text_traits<Text, CharT> source;
        detail::assign_units(*this, source::data(text), source::size(text));
    }
    // Leaves the block, inline; the last owner gives it back.
    ZUBCPRT_INLINE_ABI ~basic_string() {
        if (_Text != nullptr)
            detail::release_block(_Text, _Reserved);
    }

    // Assignment of a whole new value. None changes _Alloc.
    // A whole non-empty string is shared inline, as by the copy constructor;
    // itself, an empty string and a block that may not be shared take the
    // sharing assignment's other paths.
    ZUBCPRT_INLINE_ABI basic_string& operator=(const basic_string& str) {
        CharT* const text = str._Text;
        const size_type length = str._Length;
        const size_type reserved = str._Reserved;
        if (this == &str || length == 0 || !detail::take_share(text, reserved))
            return assign(str, 0, npos);
        detail::move_to_block(_Text, _Length, _Reserved, text, length, reserved);
        return *this;
    }
    basic_string& operator=(const CharT* ptr);
    basic_string& operator=(CharT ch);
    basic_string& assign(const basic_string& str);
    basic_string& assign(const basic_string& str, size_type pos, size_type n);
    basic_string& assign(const CharT* ptr, size_type n);
    basic_string& assign(const CharT* ptr);
    basic_string& assign(size_type n, CharT ch);
    // Freezes, and never trims: a large block stays when the range fits.
    basic_string& assign(const CharT* first, const CharT* last);
    // The counted assignment, a whole new value: a shared block is left to its
    // other owners; a sole or frozen one is kept when the units fit and it has at
    // most 31 (a frozen one stays frozen), else given back for a new sole block.
    ZUBCPRT_HEADER_ONLY basic_string& operator=(std::initializer_list<CharT> il) {
        return assign(il.begin(), detail::checked_count(*this, il.size()));
    }
    ZUBCPRT_HEADER_ONLY basic_string& assign(std::initializer_list<CharT> il) {
        return assign(il.begin(), detail::checked_count(*this, il.size()));
    }
    // To a text of another library (text_traits; zubcprt/std.h): a copy of the
    // units, or a view of them for a view type, taken through c_str(), so the
    // block is neither frozen nor unshared.
    template <class Text,
              class = typename detail::enable_if<detail::text_traits<Text, CharT>::to_text>::type>
    explicit operator Text() const {
        return detail::text_traits<Text, CharT>::make(c_str(), size());
    }

    // Editing. The counted forms do the work; the others forward to them.
    basic_string& operator+=(const basic_string& str);
    basic_string& operator+=(const CharT* ptr);
    // One unit into room of a block of its own is stored inline; everything
    // else (no room, a shared block, no storage) is append's.
    ZUBCPRT_INLINE_ABI basic_string& operator+=(CharT ch) {
        CharT* const text = _Text;
        const size_type length = _Length;
        if (detail::has_room(text, _Reserved, length + 1)) {
            text[length] = ch;
            text[length + 1] = CharT();
            _Length = length + 1;
            return *this;
        }
        return append(1, ch);
    }
    basic_string& append(const basic_string& str);
    basic_string& append(const basic_string& str, size_type pos, size_type n);
    // Units from outside the block into room of a block of its own are copied
    // inline. Everything else goes to insert at the end, which does all that
    // append does, in the same order (its tail to move is empty).
    ZUBCPRT_INLINE_ABI basic_string& append(const CharT* ptr, size_type n) {
        CharT* const text = _Text;
        const size_type length = _Length;
        // 0 < n <= room, and no storage has no room.
        if (n - 1 < _Reserved - length && detail::owns_block(text) &&
            !detail::points_into(ptr, text, _Reserved)) {
            // The traits' copy, for units apart from the block: a memcpy.
            __builtin_memcpy(text + length, ptr, n * sizeof(CharT));
            text[length + n] = CharT();
            _Length = length + n;
            return *this;
        }
        return insert(length, ptr, n);
    }
    basic_string& append(const CharT* ptr);
    basic_string& append(size_type n, CharT ch);
    basic_string& append(const CharT* first, const CharT* last);
    // As append(ptr, n): a shared block is left for a sole one with the longer
    // text; a frozen one takes the units in place when they fit and stays frozen,
    // and a block grown for them is not frozen.
    ZUBCPRT_HEADER_ONLY basic_string& append(std::initializer_list<CharT> il) {
        return append(il.begin(), detail::checked_count(*this, il.size()));
    }
    ZUBCPRT_HEADER_ONLY basic_string& operator+=(std::initializer_list<CharT> il) {
        return append(il);
    }
    // As operator+=(ch), with the same effect on the block as append.
    ZUBCPRT_HEADER_ONLY void push_back(CharT ch) { *this += ch; }
    basic_string& insert(size_type pos, const basic_string& str);
    basic_string& insert(size_type pos, const basic_string& str, size_type spos, size_type n);
    basic_string& insert(size_type pos, const CharT* ptr, size_type n);
    basic_string& insert(size_type pos, const CharT* ptr);
    basic_string& insert(size_type pos, size_type n, CharT ch);
    iterator insert(iterator it, CharT ch);
    void insert(iterator it, size_type n, CharT ch);
    void insert(iterator it, const CharT* first, const CharT* last);
    // Inserts the units at it and returns an iterator to the first of them, as
    // insert(it, ch) does. it came from a writable accessor, so the block is
    // frozen already; it stays frozen when the units fit, and the block grown
    // for them is frozen by the iterator returned.
    ZUBCPRT_HEADER_ONLY iterator insert(iterator it, std::initializer_list<CharT> il) {
        const size_type pos = _Pdif(it, begin());
        insert(pos, il.begin(), detail::checked_count(*this, il.size()));
        return _Psum(begin(), pos);
    }
    basic_string& erase(size_type pos = 0, size_type n = npos);
    iterator erase(iterator it);
    iterator erase(iterator first, iterator last);
    // erase(size() - 1, 1): a shared block is unshared first, a frozen one edited
    // in place and stays frozen. An empty string has no last unit; size() - 1 is
    // then npos, a position past the end, and out_of_range is raised as erase
    // raises it.
    ZUBCPRT_HEADER_ONLY void pop_back() { erase(size() - 1, 1); }
    // Empty afterwards. A shared block is left to its other owners and the
    // string ends without storage (no copy of a text about to go); a sole or
    // frozen block is kept with length 0 and its capacity, frozen if it was.
    ZUBCPRT_HEADER_ONLY void clear() { _Grow(0); }
    basic_string& replace(size_type pos, size_type n, const basic_string& str);
    basic_string& replace(size_type pos, size_type n, const basic_string& str, size_type spos,
                          size_type sn);
    basic_string& replace(size_type pos, size_type n, const CharT* ptr, size_type sn);
    basic_string& replace(size_type pos, size_type n, const CharT* ptr);
    basic_string& replace(size_type pos, size_type n, size_type sn, CharT ch);
    basic_string& replace(iterator first, iterator last, const basic_string& str);
    basic_string& replace(iterator first, iterator last, const CharT* ptr, size_type n);
    basic_string& replace(iterator first, iterator last, const CharT* ptr);
    basic_string& replace(iterator first, iterator last, size_type n, CharT ch);
    basic_string& replace(iterator first, iterator last, const CharT* sfirst, const CharT* slast);

    // Element access. The writable forms freeze the block before they answer.
    iterator begin();
    const_iterator begin() const;
    iterator end();
    const_iterator end() const;
    reverse_iterator rbegin();
    const_reverse_iterator rbegin() const;
    reverse_iterator rend();
    const_reverse_iterator rend() const;
    reference at(size_type pos);
    const_reference at(size_type pos) const;
    // Beyond the length, or without storage: the static empty terminator.
    reference operator[](size_type pos);
    const_reference operator[](size_type pos) const;
    // As operator[](0): the writable forms freeze (a shared block is unshared
    // first); the read-only ones change nothing. back() of an empty string is the
    // terminator, operator[](0), never a unit outside the string.
    ZUBCPRT_HEADER_ONLY reference front() { return (*this)[0]; }
    ZUBCPRT_HEADER_ONLY const_reference front() const { return (*this)[0]; }
    ZUBCPRT_HEADER_ONLY reference back() { return (*this)[_Length != 0 ? _Length - 1 : 0]; }
    ZUBCPRT_HEADER_ONLY const_reference back() const {
        return (*this)[_Length != 0 ? _Length - 1 : 0];
    }
    // The read-only iterators of a string of any constness: they never freeze
    // and never unshare.
    ZUBCPRT_HEADER_ONLY const_iterator cbegin() const { return begin(); }
    ZUBCPRT_HEADER_ONLY const_iterator cend() const { return end(); }
    ZUBCPRT_HEADER_ONLY const_reverse_iterator crbegin() const { return rbegin(); }
    ZUBCPRT_HEADER_ONLY const_reverse_iterator crend() const { return rend(); }
    ZUBCPRT_INLINE_ABI const CharT* c_str() const { return _Text != nullptr ? _Text : _Nullstr(); }
    ZUBCPRT_INLINE_ABI const CharT* data() const { return c_str(); }
    ZUBCPRT_INLINE_ABI size_type size() const { return _Length; }
    ZUBCPRT_INLINE_ABI size_type length() const { return _Length; }
    size_type max_size() const;
    ZUBCPRT_INLINE_ABI size_type capacity() const { return _Reserved; }
    ZUBCPRT_INLINE_ABI bool empty() const { return _Length == 0; }
    void resize(size_type n, CharT ch);
    void resize(size_type n);
    // Never shrinks.
    void reserve(size_type n = 0);
    void swap(basic_string& str);
    Alloc get_allocator() const;
    // Copies up to n units from position pos; writes no terminator.
    size_type copy(CharT* ptr, size_type n, size_type pos = 0) const;
    basic_string substr(size_type pos = 0, size_type n = npos) const;

    // Searching: a position, or npos when nothing qualifies. Never raises.
    size_type find(const basic_string& str, size_type pos = 0) const;
    size_type find(const CharT* ptr, size_type pos, size_type n) const;
    size_type find(const CharT* ptr, size_type pos = 0) const;
    size_type find(CharT ch, size_type pos = 0) const;
    size_type rfind(const basic_string& str, size_type pos = npos) const;
    size_type rfind(const CharT* ptr, size_type pos, size_type n) const;
    size_type rfind(const CharT* ptr, size_type pos = npos) const;
    size_type rfind(CharT ch, size_type pos = npos) const;
    size_type find_first_of(const basic_string& str, size_type pos = 0) const;
    size_type find_first_of(const CharT* ptr, size_type pos, size_type n) const;
    size_type find_first_of(const CharT* ptr, size_type pos = 0) const;
    size_type find_first_of(CharT ch, size_type pos = 0) const;
    size_type find_last_of(const basic_string& str, size_type pos = npos) const;
    size_type find_last_of(const CharT* ptr, size_type pos, size_type n) const;
    size_type find_last_of(const CharT* ptr, size_type pos = npos) const;
    size_type find_last_of(CharT ch, size_type pos = npos) const;
    size_type find_first_not_of(const basic_string& str, size_type pos = 0) const;
    size_type find_first_not_of(const CharT* ptr, size_type pos, size_type n) const;
    size_type find_first_not_of(const CharT* ptr, size_type pos = 0) const;
    size_type find_first_not_of(CharT ch, size_type pos = 0) const;
    size_type find_last_not_of(const basic_string& str, size_type pos = npos) const;
    size_type find_last_not_of(const CharT* ptr, size_type pos, size_type n) const;
    size_type find_last_not_of(const CharT* ptr, size_type pos = npos) const;
    size_type find_last_not_of(CharT ch, size_type pos = npos) const;

    // Three-way comparison over unsigned units; a proper prefix orders first.
    int compare(const basic_string& str) const;
    int compare(size_type pos, size_type n, const basic_string& str) const;
    int compare(size_type pos, size_type n, const basic_string& str, size_type spos,
                size_type sn) const;
    int compare(const CharT* ptr) const;
    int compare(size_type pos, size_type n, const CharT* ptr) const;
    int compare(size_type pos, size_type n, const CharT* ptr, size_type sn) const;

private:
    void _Copy(size_type n);
    void _Eos(size_type n);
    void _Freeze();
    bool _Grow(size_type n, bool trim = false);
    static const CharT* _Nullstr();
    static size_type _Pdif(const_pointer last, const_pointer first);
    static pointer _Psum(pointer ptr, size_type n);
    static const_pointer _Psum(const_pointer ptr, size_type n);
    unsigned char& _Refcnt(const CharT* text);
    void _Split();
    void _Tidy(bool release = false);

    Alloc _Alloc;
    CharT* _Text;
    size_type _Length;
    size_type _Reserved;
};

typedef basic_string<char> string;
typedef basic_string<unsigned short> wstring;

template <class CharT, class Traits, class Alloc>
ZUBCPRT_API basic_string<CharT, Traits, Alloc>
operator+(const basic_string<CharT, Traits, Alloc>& lhs,
          const basic_string<CharT, Traits, Alloc>& rhs);
template <class CharT, class Traits, class Alloc>
ZUBCPRT_API basic_string<CharT, Traits, Alloc>
operator+(const CharT* lhs, const basic_string<CharT, Traits, Alloc>& rhs);
template <class CharT, class Traits, class Alloc>
ZUBCPRT_API basic_string<CharT, Traits, Alloc>
operator+(const CharT lhs, const basic_string<CharT, Traits, Alloc>& rhs);
template <class CharT, class Traits, class Alloc>
ZUBCPRT_API basic_string<CharT, Traits, Alloc>
operator+(const basic_string<CharT, Traits, Alloc>& lhs, const CharT* rhs);
template <class CharT, class Traits, class Alloc>
ZUBCPRT_API basic_string<CharT, Traits, Alloc>
operator+(const basic_string<CharT, Traits, Alloc>& lhs, const CharT rhs);

// The relational operators, each for (string, string), (pointer, string) and
// (string, pointer), all decided by the sign of compare.
#define ZUBCPRT_STRING_RELATION(op)                                                                \
    template <class CharT, class Traits, class Alloc>                                              \
    ZUBCPRT_API bool operator op(const basic_string<CharT, Traits, Alloc>& lhs,                    \
                                 const basic_string<CharT, Traits, Alloc>& rhs);                   \
    template <class CharT, class Traits, class Alloc>                                              \
    ZUBCPRT_API bool operator op(const CharT* lhs, const basic_string<CharT, Traits, Alloc>& rhs); \
    template <class CharT, class Traits, class Alloc>                                              \
    ZUBCPRT_API bool operator op(const basic_string<CharT, Traits, Alloc>& lhs, const CharT* rhs);
ZUBCPRT_STRING_RELATION(==)
ZUBCPRT_STRING_RELATION(!=)
ZUBCPRT_STRING_RELATION(<)
ZUBCPRT_STRING_RELATION(>)
ZUBCPRT_STRING_RELATION(<=)
ZUBCPRT_STRING_RELATION(>=)
#undef ZUBCPRT_STRING_RELATION

// What the library compiles for each unit type. Clients see it as extern
// templates, so every call reaches the library's one copy of the code; the
// library expands the same lists as explicit instantiations.
#define ZUBCPRT_STRING_CLASS_INSTANCE(keyword, unit) keyword class basic_string<unit>;
#define ZUBCPRT_STRING_RELATION_INSTANCE(keyword, op, unit)                                        \
    keyword bool operator op(const basic_string<unit>&, const basic_string<unit>&);                \
    keyword bool operator op(const unit*, const basic_string<unit>&);                              \
    keyword bool operator op(const basic_string<unit>&, const unit*);
#define ZUBCPRT_STRING_OPERATOR_INSTANCE(keyword, unit)                                            \
    keyword basic_string<unit> operator+(const basic_string<unit>&, const basic_string<unit>&);    \
    keyword basic_string<unit> operator+(const unit*, const basic_string<unit>&);                  \
    keyword basic_string<unit> operator+(const unit, const basic_string<unit>&);                   \
    keyword basic_string<unit> operator+(const basic_string<unit>&, const unit*);                  \
    keyword basic_string<unit> operator+(const basic_string<unit>&, const unit);                   \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, ==, unit)                                            \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, !=, unit)                                            \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, <, unit)                                             \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, >, unit)                                             \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, <=, unit)                                            \
    ZUBCPRT_STRING_RELATION_INSTANCE(keyword, >=, unit)

#ifndef ZUBCPRT_BUILDING_STRINGS
ZUBCPRT_STRING_CLASS_INSTANCE(extern template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(extern template, unsigned short)
ZUBCPRT_STRING_OPERATOR_INSTANCE(extern template, char)
ZUBCPRT_STRING_OPERATOR_INSTANCE(extern template, unsigned short)
#endif

} // namespace ZUBCPRT_NAMESPACE

#endif
