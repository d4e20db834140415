// SPDX-License-Identifier: BSL-1.0
// Storage from the C runtime's allocation operators, for the strings and for the
// exit list: the module imports nothing else of the C runtime's memory.
#include "../internal/runtime.h"

namespace ZUBCPRT_NAMESPACE::platform {

// The C runtime's operator new under a declaration of its own: the compiler
// takes the standard's operator new never to return null, and would drop the
// test of its result; this one may, as the C runtime's does without a new handler.
// Not extern "C": such a function is taken never to raise, and with a new
// handler this one does.
__declspec(dllimport) void* __cdecl runtime_new(std::size_t size) __asm__("??2@YAPAXI@Z");

namespace {

// The block, or null whether the runtime returned null or raised.
void* try_allocate(std::size_t size) noexcept {
    try {
        return runtime_new(size);
    } catch (...) { // what the runtime raises when it has no block
        return nullptr;
    }
}

} // namespace

void* allocate(std::size_t size) { return runtime_new(size); }

// The exit list's blocks start with their size, which realloc would know by itself.
namespace {

// The size in front of the caller's bytes; a full 8 bytes, so that the bytes
// keep the alignment of the allocation operator's blocks.
struct header {
    std::size_t size;
    std::size_t unused;
};

header* header_of(void* block) { return static_cast<header*>(block) - 1; }

} // namespace

void* resize_block(void* block, std::size_t size) noexcept {
    if (static_cast<std::size_t>(-1) - sizeof(header) < size)
        return nullptr;
    header* const grown = static_cast<header*>(try_allocate(sizeof(header) + size));
    if (grown == nullptr)
        return nullptr;
    grown->size = size;
    if (block != nullptr) {
        const std::size_t kept = header_of(block)->size < size ? header_of(block)->size : size;
        std::memcpy(grown + 1, block, kept);
        free_block(block);
    }
    return grown + 1;
}

void free_block(void* block) noexcept {
    if (block != nullptr)
        ::operator delete(header_of(block));
}

} // namespace ZUBCPRT_NAMESPACE::platform
