// SPDX-License-Identifier: BSL-1.0
// reverse_iterator: walks a range of units backwards through one base iterator.
//
// It designates the unit just before its base. Its five parameters (base iterator,
// unit, reference, pointer and distance types) are fixed by the strings' rbegin and
// rend. It carries no code in the library: callers compile these members themselves.
#ifndef ZUBCPRT_STRING_REVERSE_ITERATOR_H
#define ZUBCPRT_STRING_REVERSE_ITERATOR_H

#include "../base/config.h"

namespace ZUBCPRT_NAMESPACE {

template <class Iter, class Unit, class Ref, class Ptr, class Dist>
class reverse_iterator {
public:
    typedef Iter iterator_type;
    typedef Unit value_type;
    typedef Ref reference;
    typedef Ptr pointer;
    typedef Dist difference_type;

    reverse_iterator() : _Current() {}
    explicit reverse_iterator(Iter it) : _Current(it) {}

    Iter base() const { return _Current; }
    Ref operator*() const {
        Iter old = _Current;
        return *--old;
    }
    Ptr operator->() const { return &**this; }
    Ref operator[](Dist n) const { return *(*this + n); }

    reverse_iterator& operator++() {
        --_Current;
        return *this;
    }
    reverse_iterator operator++(int) {
        reverse_iterator old = *this;
        --_Current;
        return old;
    }
    reverse_iterator& operator--() {
        ++_Current;
        return *this;
    }
    reverse_iterator operator--(int) {
        reverse_iterator old = *this;
        ++_Current;
        return old;
    }
    reverse_iterator& operator+=(Dist n) {
        _Current -= n;
        return *this;
    }
    reverse_iterator operator+(Dist n) const { return reverse_iterator(_Current - n); }
    reverse_iterator& operator-=(Dist n) {
        _Current += n;
        return *this;
    }
    reverse_iterator operator-(Dist n) const { return reverse_iterator(_Current + n); }
    Dist operator-(const reverse_iterator& other) const {
        return static_cast<Dist>(other._Current - _Current);
    }

    bool operator==(const reverse_iterator& other) const { return _Current == other._Current; }
    bool operator!=(const reverse_iterator& other) const { return _Current != other._Current; }
    bool operator<(const reverse_iterator& other) const { return other._Current < _Current; }
    bool operator>(const reverse_iterator& other) const { return _Current < other._Current; }
    bool operator<=(const reverse_iterator& other) const { return !(_Current < other._Current); }
    bool operator>=(const reverse_iterator& other) const { return !(other._Current < _Current); }

private:
    Iter _Current;
};

} // namespace ZUBCPRT_NAMESPACE

#endif
