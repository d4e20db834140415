// What the library takes from the C and C++ runtime, under the standard names in
// std: size_t, uintptr_t and int32_t, offsetof, placement new and the global
// allocation operators, the C block and text routines, bad_alloc (what the
// allocation operator raises), swap, and realloc-like storage for the exit list.
//
// A hosted build takes them from the host's headers. The Windows module includes
// no header at all: there std is the library's own namespace, so this header
// declares them, the C routines as the C runtime (msvcrt.dll) exports them.
// Internal: never included by a public header.
#ifndef ZUBCPRT_PLATFORM_RUNTIME_H
#define ZUBCPRT_PLATFORM_RUNTIME_H

#include "../module/config.h"

#if defined(_WIN32)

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

// std::bad_alloc is the library's own class.
#include "../except/stdexcept.h"

#else

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#endif

namespace ZUBCPRT_NAMESPACE::platform {

// realloc's contract: a block of size bytes holding what block held (as far as
// both reach), block itself given back; null when no block can be had, block
// then kept. A null block asks for a new one. free_block gives a block back;
// null is ignored.
#if defined(_WIN32)
void* resize_block(void* block, std::size_t size) noexcept;
void free_block(void* block) noexcept;
#else
inline void* resize_block(void* block, std::size_t size) noexcept {
    return std::realloc(block, size);
}
inline void free_block(void* block) noexcept { std::free(block); }
#endif

// A block of size bytes from the global allocation operator, given back with
// operator delete; when none can be had, the library's bad_alloc ("bad
// allocation") is raised, whether the operator raised or returned null.
#if defined(_WIN32)
void* allocate(std::size_t size);
#else
inline void* allocate(std::size_t size) { return ::operator new(size); }
#endif

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
