// SPDX-License-Identifier: BSL-1.0
// reverse_iterator: walks a range of units backwards through one base iterator.
//
// It designates the unit just before its base. Its five parameters (base iterator,
// unit, reference, pointer and distance types) are fixed by the strings' rbegin and
// rend. It carries no code in the library: callers compile these members themselves,
// so their bodies are binary interface (ZUBCPRT_INLINE_ABI).
//
// It is a random-access iterator, and says so to the host's std::iterator_traits,
// so that the standard algorithms and std::reverse_iterator take it. Clients of
// ZUBCPRT.dll have no other standard library, and so no traits to tell: there it
// names no category.
#ifndef ZUBCPRT_STRING_REVERSE_ITERATOR_H
#define ZUBCPRT_STRING_REVERSE_ITERATOR_H

#include "../base/config.h"

#if !defined(_WIN32)
#include <iterator>
#endif

namespace ZUBCPRT_NAMESPACE {

template <class Iter, class Unit, class Ref, class Ptr, class Dist>
class reverse_iterator {
public:
    typedef Iter iterator_type;
    typedef Unit value_type;
    typedef Ref reference;
    typedef Ptr pointer;
    typedef Dist difference_type;
#if !defined(_WIN32)
    typedef std::random_access_iterator_tag iterator_category;
#endif

    ZUBCPRT_INLINE_ABI reverse_iterator() : _Current() {}
    ZUBCPRT_INLINE_ABI explicit reverse_iterator(Iter it) : _Current(it) {}

    ZUBCPRT_INLINE_ABI Iter base() const { return _Current; }
    ZUBCPRT_INLINE_ABI Ref operator*() const {
        Iter old = _Current;
        return *--old;
    }
    ZUBCPRT_INLINE_ABI Ptr operator->() const { return &**this; }
    ZUBCPRT_INLINE_ABI Ref operator[](Dist n) const { return *(*this + n); }

    ZUBCPRT_INLINE_ABI reverse_iterator& operator++() {
        --_Current;
        return *this;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator operator++(int) {
        reverse_iterator old = *this;
        --_Current;
        return old;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator& operator--() {
        ++_Current;
        return *this;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator operator--(int) {
        reverse_iterator old = *this;
        ++_Current;
        return old;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator& operator+=(Dist n) {
        _Current -= n;
        return *this;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator operator+(Dist n) const {
        return reverse_iterator(_Current - n);
    }
    ZUBCPRT_INLINE_ABI reverse_iterator& operator-=(Dist n) {
        _Current += n;
        return *this;
    }
    ZUBCPRT_INLINE_ABI reverse_iterator operator-(Dist n) const {
        return reverse_iterator(_Current + n);
    }
    ZUBCPRT_INLINE_ABI Dist operator-(const reverse_iterator& other) const {
        return static_cast<Dist>(other._Current - _Current);
    }

    ZUBCPRT_INLINE_ABI bool operator==(const reverse_iterator& other) const {
        return _Current == other._Current;
    }
    ZUBCPRT_INLINE_ABI bool operator!=(const reverse_iterator& other) const {
        return _Current != other._Current;
    }
    ZUBCPRT_INLINE_ABI bool operator<(const reverse_iterator& other) const {
        return other._Current < _Current;
    }
    ZUBCPRT_INLINE_ABI bool operator>(const reverse_iterator& other) const {
        return _Current < other._Current;
    }
    ZUBCPRT_INLINE_ABI bool operator<=(const reverse_iterator& other) const {
        return !(_Current < other._Current);
    }
    ZUBCPRT_INLINE_ABI bool operator>=(const reverse_iterator& other) const {
        return !(other._Current < _Current);
    }

private:
    Iter _Current;
};

} // namespace ZUBCPRT_NAMESPACE

#endif
