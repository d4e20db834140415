// SPDX-License-Identifier: BSL-1.0
// The C runtime as the Windows module sees it. The module includes no header at
// all: std is the library's own namespace there, so the names the library takes
// from the runtime are declared here, the C routines as msvcrt.dll exports them.
#ifndef ZUBCPRT_PLATFORM_WINDOWS_RUNTIME_H
#define ZUBCPRT_PLATFORM_WINDOWS_RUNTIME_H

#include "../../base/config.h"

typedef __SIZE_TYPE__ size_t;

extern "C" {
__declspec(dllimport) void* __cdecl memcpy(void* dst, const void* src, size_t n);
__declspec(dllimport) void* __cdecl memmove(void* dst, const void* src, size_t n);
__declspec(dllimport) void* __cdecl memset(void* dst, int ch, size_t n);
__declspec(dllimport) const void* __cdecl memchr(const void* ptr, int ch, size_t n);
__declspec(dllimport) int __cdecl memcmp(const void* left, const void* right, size_t n);
__declspec(dllimport) size_t __cdecl strlen(const char* text);
}

// The C runtime's allocation operators. Its operator new returns null when no new
// handler is installed (its default) and raises when one is: the library asks it
// for storage only through platform::allocate, which tests the result.
void* operator new(size_t size);
void operator delete(void* block) noexcept;
inline void* operator new(size_t, void* where) noexcept { return where; }

#ifndef offsetof
#define offsetof(type, member) __builtin_offsetof(type, member)
#endif

namespace std {

using ::memchr;
using ::memcmp;
using ::memcpy;
using ::memmove;
using ::memset;
using ::size_t;
using ::strlen;
typedef __UINTPTR_TYPE__ uintptr_t;
typedef __INT32_TYPE__ int32_t;

template <class T>
void swap(T& left, T& right) noexcept {
    T kept = left;
    left = right;
    right = kept;
}

} // namespace std

namespace ZUBCPRT_NAMESPACE::platform {

void* resize_block(void* block, std::size_t size) noexcept;
void free_block(void* block) noexcept;
// The C runtime's operator new itself: null without a new handler.
void* allocate(std::size_t size);

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
