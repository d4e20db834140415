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
//     0        private: one owner, which may later share the block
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
// count is below 254; every change to the units first makes the block private
// (_Grow, _Split or _Freeze); every writable accessor freezes it. The count is a
// plain byte: strings sharing a block act, for threads, as one object.
//
// Capacities are the requested length with its five low bits set (31, 63, 95 ...),
// growth is linear, and an assignment of a whole new value gives back a private
// block of more than 31 units.
#ifndef ZUBCPRT_STRING_BASIC_STRING_H
#define ZUBCPRT_STRING_BASIC_STRING_H

#include "../except/raise.h"
#include "../module/config.h"
#include "allocator.h"
#include "char_traits.h"
#include "reverse_iterator.h"

namespace zub {

template <class _E, class _Tr = char_traits<_E>, class _A = allocator<_E>>
class ZUBCPRT_API basic_string {
public:
    typedef _Tr traits_type;
    typedef _A allocator_type;
    typedef _E value_type;
    typedef unsigned int size_type;
    typedef int difference_type;
    typedef _E* pointer;
    typedef const _E* const_pointer;
    typedef _E& reference;
    typedef const _E& const_reference;
    typedef _E* iterator;
    typedef const _E* const_iterator;
    typedef zub::reverse_iterator<iterator, value_type, reference, pointer, difference_type>
        reverse_iterator;
    typedef zub::reverse_iterator<const_iterator, value_type, const_reference, const_pointer,
                                  difference_type>
        const_reverse_iterator;

    static const size_type npos = 0xFFFFFFFF;

    // Construction (a string without storage, a share or copy of another string,
    // a counted or zero-terminated text, n copies of a unit, a range of units).
    explicit basic_string(const _A& _Al = _A());
    basic_string(const basic_string& _X);
    basic_string(const basic_string& _X, size_type _P, size_type _M = npos, const _A& _Al = _A());
    basic_string(const _E* _S, size_type _N, const _A& _Al = _A());
    basic_string(const _E* _S, const _A& _Al = _A());
    basic_string(size_type _N, _E _C, const _A& _Al = _A());
    // The result is frozen: a later copy of it copies the units.
    basic_string(const _E* _F, const _E* _L, const _A& _Al = _A());
    ~basic_string();

    // Assignment of a whole new value. None changes _Alloc.
    basic_string& operator=(const basic_string& _X);
    basic_string& operator=(const _E* _S);
    basic_string& operator=(_E _C);
    basic_string& assign(const basic_string& _X);
    basic_string& assign(const basic_string& _X, size_type _P, size_type _M);
    basic_string& assign(const _E* _S, size_type _N);
    basic_string& assign(const _E* _S);
    basic_string& assign(size_type _N, _E _C);
    // Freezes, and never trims: a large block stays when the range fits.
    basic_string& assign(const _E* _F, const _E* _L);

    // Editing. The counted forms do the work; the others forward to them.
    basic_string& operator+=(const basic_string& _X);
    basic_string& operator+=(const _E* _S);
    basic_string& operator+=(_E _C);
    basic_string& append(const basic_string& _X);
    basic_string& append(const basic_string& _X, size_type _P, size_type _M);
    basic_string& append(const _E* _S, size_type _M);
    basic_string& append(const _E* _S);
    basic_string& append(size_type _M, _E _C);
    basic_string& append(const _E* _F, const _E* _L);
    basic_string& insert(size_type _P0, const basic_string& _X);
    basic_string& insert(size_type _P0, const basic_string& _X, size_type _P, size_type _M);
    basic_string& insert(size_type _P0, const _E* _S, size_type _M);
    basic_string& insert(size_type _P0, const _E* _S);
    basic_string& insert(size_type _P0, size_type _M, _E _C);
    iterator insert(iterator _P, _E _C);
    void insert(iterator _P, size_type _M, _E _C);
    void insert(iterator _P, const _E* _F, const _E* _L);
    basic_string& erase(size_type _P0 = 0, size_type _M = npos);
    iterator erase(iterator _P);
    iterator erase(iterator _F, iterator _L);
    basic_string& replace(size_type _P0, size_type _N0, const basic_string& _X);
    basic_string& replace(size_type _P0, size_type _N0, const basic_string& _X, size_type _P,
                          size_type _M);
    basic_string& replace(size_type _P0, size_type _N0, const _E* _S, size_type _M);
    basic_string& replace(size_type _P0, size_type _N0, const _E* _S);
    basic_string& replace(size_type _P0, size_type _N0, size_type _M, _E _C);
    basic_string& replace(iterator _F, iterator _L, const basic_string& _X);
    basic_string& replace(iterator _F, iterator _L, const _E* _S, size_type _M);
    basic_string& replace(iterator _F, iterator _L, const _E* _S);
    basic_string& replace(iterator _F, iterator _L, size_type _M, _E _C);
    basic_string& replace(iterator _F, iterator _L, const _E* _F2, const _E* _L2);

    // Element access. The writable forms freeze the block before they answer.
    iterator begin();
    const_iterator begin() const;
    iterator end();
    const_iterator end() const;
    reverse_iterator rbegin();
    const_reverse_iterator rbegin() const;
    reverse_iterator rend();
    const_reverse_iterator rend() const;
    reference at(size_type _P0);
    const_reference at(size_type _P0) const;
    // Beyond the length, or without storage: the static empty terminator.
    reference operator[](size_type _P0);
    const_reference operator[](size_type _P0) const;
    const _E* c_str() const { return _Text != nullptr ? _Text : _Nullstr(); }
    const _E* data() const { return c_str(); }
    size_type size() const { return _Length; }
    size_type length() const { return _Length; }
    size_type max_size() const;
    size_type capacity() const { return _Reserved; }
    bool empty() const { return _Length == 0; }
    void resize(size_type _N, _E _C);
    void resize(size_type _N);
    // Never shrinks.
    void reserve(size_type _N = 0);
    void swap(basic_string& _X);
    _A get_allocator() const;
    // Copies up to _N units from position _P0; writes no terminator.
    size_type copy(_E* _S, size_type _N, size_type _P0 = 0) const;
    basic_string substr(size_type _P = 0, size_type _M = npos) const;

    // Searching: a position, or npos when nothing qualifies. Never raises.
    size_type find(const basic_string& _X, size_type _P = 0) const;
    size_type find(const _E* _S, size_type _P, size_type _N) const;
    size_type find(const _E* _S, size_type _P = 0) const;
    size_type find(_E _C, size_type _P = 0) const;
    size_type rfind(const basic_string& _X, size_type _P = npos) const;
    size_type rfind(const _E* _S, size_type _P, size_type _N) const;
    size_type rfind(const _E* _S, size_type _P = npos) const;
    size_type rfind(_E _C, size_type _P = npos) const;
    size_type find_first_of(const basic_string& _X, size_type _P = 0) const;
    size_type find_first_of(const _E* _S, size_type _P, size_type _N) const;
    size_type find_first_of(const _E* _S, size_type _P = 0) const;
    size_type find_first_of(_E _C, size_type _P = 0) const;
    size_type find_last_of(const basic_string& _X, size_type _P = npos) const;
    size_type find_last_of(const _E* _S, size_type _P, size_type _N) const;
    size_type find_last_of(const _E* _S, size_type _P = npos) const;
    size_type find_last_of(_E _C, size_type _P = npos) const;
    size_type find_first_not_of(const basic_string& _X, size_type _P = 0) const;
    size_type find_first_not_of(const _E* _S, size_type _P, size_type _N) const;
    size_type find_first_not_of(const _E* _S, size_type _P = 0) const;
    size_type find_first_not_of(_E _C, size_type _P = 0) const;
    size_type find_last_not_of(const basic_string& _X, size_type _P = npos) const;
    size_type find_last_not_of(const _E* _S, size_type _P, size_type _N) const;
    size_type find_last_not_of(const _E* _S, size_type _P = npos) const;
    size_type find_last_not_of(_E _C, size_type _P = npos) const;

    // Three-way comparison over unsigned units; a proper prefix orders first.
    int compare(const basic_string& _X) const;
    int compare(size_type _P0, size_type _N0, const basic_string& _X) const;
    int compare(size_type _P0, size_type _N0, const basic_string& _X, size_type _P,
                size_type _M) const;
    int compare(const _E* _S) const;
    int compare(size_type _P0, size_type _N0, const _E* _S) const;
    int compare(size_type _P0, size_type _N0, const _E* _S, size_type _M) const;

private:
    void _Copy(size_type _N);
    void _Eos(size_type _N);
    void _Freeze();
    bool _Grow(size_type _N, bool _Trim = false);
    static const _E* _Nullstr();
    static size_type _Pdif(const_pointer _P2, const_pointer _P1);
    static pointer _Psum(pointer _P, size_type _N);
    static const_pointer _Psum(const_pointer _P, size_type _N);
    unsigned char& _Refcnt(const _E* _U);
    void _Split();
    void _Tidy(bool _Built = false);

    _A _Alloc;
    _E* _Text;
    size_type _Length;
    size_type _Reserved;
};

typedef basic_string<char> string;
typedef basic_string<unsigned short> wstring;

template <class _E, class _Tr, class _A>
ZUBCPRT_API basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L,
                                                const basic_string<_E, _Tr, _A>& _R);
template <class _E, class _Tr, class _A>
ZUBCPRT_API basic_string<_E, _Tr, _A> operator+(const _E* _L, const basic_string<_E, _Tr, _A>& _R);
template <class _E, class _Tr, class _A>
ZUBCPRT_API basic_string<_E, _Tr, _A> operator+(const _E _L, const basic_string<_E, _Tr, _A>& _R);
template <class _E, class _Tr, class _A>
ZUBCPRT_API basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L, const _E* _R);
template <class _E, class _Tr, class _A>
ZUBCPRT_API basic_string<_E, _Tr, _A> operator+(const basic_string<_E, _Tr, _A>& _L, const _E _R);

// The relational operators, each for (string, string), (pointer, string) and
// (string, pointer), all decided by the sign of compare.
#define ZUBCPRT_STRING_RELATION(_Op)                                                               \
    template <class _E, class _Tr, class _A>                                                       \
    ZUBCPRT_API bool operator _Op(const basic_string<_E, _Tr, _A>& _L,                             \
                                  const basic_string<_E, _Tr, _A>& _R);                            \
    template <class _E, class _Tr, class _A>                                                       \
    ZUBCPRT_API bool operator _Op(const _E* _L, const basic_string<_E, _Tr, _A>& _R);              \
    template <class _E, class _Tr, class _A>                                                       \
    ZUBCPRT_API bool operator _Op(const basic_string<_E, _Tr, _A>& _L, const _E* _R);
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
#define ZUBCPRT_STRING_CLASS_INSTANCE(_Kw, _E) _Kw class basic_string<_E>;
#define ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, _Op, _E)                                             \
    _Kw bool operator _Op(const basic_string<_E>&, const basic_string<_E>&);                       \
    _Kw bool operator _Op(const _E*, const basic_string<_E>&);                                     \
    _Kw bool operator _Op(const basic_string<_E>&, const _E*);
#define ZUBCPRT_STRING_OPERATOR_INSTANCE(_Kw, _E)                                                  \
    _Kw basic_string<_E> operator+(const basic_string<_E>&, const basic_string<_E>&);              \
    _Kw basic_string<_E> operator+(const _E*, const basic_string<_E>&);                            \
    _Kw basic_string<_E> operator+(const _E, const basic_string<_E>&);                             \
    _Kw basic_string<_E> operator+(const basic_string<_E>&, const _E*);                            \
    _Kw basic_string<_E> operator+(const basic_string<_E>&, const _E);                             \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, ==, _E)                                                  \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, !=, _E)                                                  \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, <, _E)                                                   \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, >, _E)                                                   \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, <=, _E)                                                  \
    ZUBCPRT_STRING_RELATION_INSTANCE(_Kw, >=, _E)

#ifndef ZUBCPRT_BUILDING_STRINGS
ZUBCPRT_STRING_CLASS_INSTANCE(extern template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(extern template, unsigned short)
ZUBCPRT_STRING_OPERATOR_INSTANCE(extern template, char)
ZUBCPRT_STRING_OPERATOR_INSTANCE(extern template, unsigned short)
#endif

} // namespace zub

#endif
