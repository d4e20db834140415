// SPDX-License-Identifier: BSL-1.0
// std::initializer_list, which the compiler builds for a braced list of units
// (zub::string{'a', 'b'}) and the strings take.
//
// Elsewhere it comes from the host's <initializer_list>. Clients of ZUBCPRT.dll
// may have no standard library at all: where the platform's header is not found,
// the class is declared here in the layout the platform's library gives it, two
// pointers _First and _Last, which is the layout the compiler fills in.
#ifndef ZUBCPRT_PLATFORM_INITIALIZER_LIST_H
#define ZUBCPRT_PLATFORM_INITIALIZER_LIST_H

#include "../base/config.h"

#if !defined(_WIN32) || __has_include(<initializer_list>)
#include <initializer_list>
#else

namespace std {

template <class E>
class initializer_list {
public:
    typedef E value_type;
    typedef const E& reference;
    typedef const E& const_reference;
    typedef decltype(sizeof 0) size_type;
    typedef const E* iterator;
    typedef const E* const_iterator;

    constexpr initializer_list() noexcept : _First(nullptr), _Last(nullptr) {}
    constexpr initializer_list(const E* first, const E* last) noexcept
        : _First(first), _Last(last) {}

    constexpr const E* begin() const noexcept { return _First; }
    constexpr const E* end() const noexcept { return _Last; }
    constexpr size_type size() const noexcept { return static_cast<size_type>(_Last - _First); }

private:
    const E* _First;
    const E* _Last;
};

} // namespace std

#endif
#endif
