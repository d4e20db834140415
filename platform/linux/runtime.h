// SPDX-License-Identifier: BSL-1.0
// The C and C++ runtime on Linux: the host's own headers, and storage from the
// host's allocation operators and realloc.
#ifndef ZUBCPRT_PLATFORM_LINUX_RUNTIME_H
#define ZUBCPRT_PLATFORM_LINUX_RUNTIME_H

#include "../../base/config.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ZUBCPRT_NAMESPACE::platform {

inline void* resize_block(void* block, std::size_t size) noexcept {
    return std::realloc(block, size);
}
inline void free_block(void* block) noexcept { std::free(block); }
// Raises std::bad_alloc when it has no block; never null.
inline void* allocate(std::size_t size) { return ::operator new(size); }

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
