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
#ifndef ZUBCPRT_STRING_BASIC_STRING_H
#define ZUBCPRT_STRING_BASIC_STRING_H

#include "../base/config.h"
#include "../except/raise.h"
#include "allocator.h"
#include "char_traits.h"
#include "reverse_iterator.h"
#include "share_count.h"

namespace ZUBCPRT_NAMESPACE {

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
    basic_string& insert(size_type pos, const basic_string& str);
    basic_string& insert(size_type pos, const basic_string& str, size_type spos, size_type n);
    basic_string& insert(size_type pos, const CharT* ptr, size_type n);
    basic_string& insert(size_type pos, const CharT* ptr);
    basic_string& insert(size_type pos, size_type n, CharT ch);
    iterator insert(iterator it, CharT ch);
    void insert(iterator it, size_type n, CharT ch);
    void insert(iterator it, const CharT* first, const CharT* last);
    basic_string& erase(size_type pos = 0, size_type n = npos);
    iterator erase(iterator it);
    iterator erase(iterator first, iterator last);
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
