// reverse_iterator: walks a range of units backwards through one base iterator.
//
// It designates the unit just before its base. Its five parameters (base iterator,
// unit, reference, pointer and distance types) are fixed by the strings' rbegin and
// rend. It carries no code in the library: callers compile these members themselves.
#ifndef ZUBCPRT_STRING_REVERSE_ITERATOR_H
#define ZUBCPRT_STRING_REVERSE_ITERATOR_H

namespace zub {

template <class _It, class _Ty, class _Ref, class _Ptr, class _Dist>
class reverse_iterator {
public:
    typedef _It iterator_type;
    typedef _Ty value_type;
    typedef _Ref reference;
    typedef _Ptr pointer;
    typedef _Dist difference_type;

    reverse_iterator() : _Current() {}
    explicit reverse_iterator(_It _X) : _Current(_X) {}

    _It base() const { return _Current; }
    _Ref operator*() const {
        _It _Tmp = _Current;
        return *--_Tmp;
    }
    _Ptr operator->() const { return &**this; }
    _Ref operator[](_Dist _N) const { return *(*this + _N); }

    reverse_iterator& operator++() {
        --_Current;
        return *this;
    }
    reverse_iterator operator++(int) {
        reverse_iterator _Tmp = *this;
        --_Current;
        return _Tmp;
    }
    reverse_iterator& operator--() {
        ++_Current;
        return *this;
    }
    reverse_iterator operator--(int) {
        reverse_iterator _Tmp = *this;
        ++_Current;
        return _Tmp;
    }
    reverse_iterator& operator+=(_Dist _N) {
        _Current -= _N;
        return *this;
    }
    reverse_iterator operator+(_Dist _N) const { return reverse_iterator(_Current - _N); }
    reverse_iterator& operator-=(_Dist _N) {
        _Current += _N;
        return *this;
    }
    reverse_iterator operator-(_Dist _N) const { return reverse_iterator(_Current + _N); }
    _Dist operator-(const reverse_iterator& _Y) const {
        return static_cast<_Dist>(_Y._Current - _Current);
    }

    bool operator==(const reverse_iterator& _Y) const { return _Current == _Y._Current; }
    bool operator!=(const reverse_iterator& _Y) const { return _Current != _Y._Current; }
    bool operator<(const reverse_iterator& _Y) const { return _Y._Current < _Current; }
    bool operator>(const reverse_iterator& _Y) const { return _Current < _Y._Current; }
    bool operator<=(const reverse_iterator& _Y) const { return !(_Current < _Y._Current); }
    bool operator>=(const reverse_iterator& _Y) const { return !(_Y._Current < _Current); }

private:
    _It _Current;
};

} // namespace zub

#endif
