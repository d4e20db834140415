// Storage for the exit list, from the allocation operators: the module imports
// nothing else of the C runtime's memory. Each block starts with its size, which
// realloc would know by itself.
#include "../runtime.h"

namespace ZUBCPRT_NAMESPACE::platform {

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
    header* grown;
    try {
        grown = static_cast<header*>(::operator new(sizeof(header) + size));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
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
