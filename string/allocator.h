// SPDX-License-Identifier: BSL-1.0
// The allocator objects of the strings: empty one-byte classes without state.
//
// Every allocator object is interchangeable with every other, so strings copy them
// but never compare them, and storage always comes from the global operator new.
// Only allocator<void>'s copy assignment carries code in the library.
#ifndef ZUBCPRT_STRING_ALLOCATOR_H
#define ZUBCPRT_STRING_ALLOCATOR_H

#include "../base/config.h"

namespace ZUBCPRT_NAMESPACE {

template <class T>
class ZUBCPRT_API allocator {};

template <>
class ZUBCPRT_API allocator<void> {
public:
    allocator() = default;
    allocator(const allocator&) = default;
    // Copies the one byte the object occupies and returns this object.
    allocator& operator=(const allocator& other);
};

} // namespace ZUBCPRT_NAMESPACE

#endif
