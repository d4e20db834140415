// SPDX-License-Identifier: BSL-1.0
#include "counting_new.h"

#include <cstdlib>
#include <new>

namespace alloc_probe {
namespace {

// Replaces the global new and delete with counting versions built on malloc and free. Requests are
// counted before the failure check and grants after it, so a refused request never looks like a
// live block. Counting starts at the first reset, but ordered failures apply even before that.
unsigned long request_count = 0;
unsigned long release_count = 0;
unsigned long grant_count = 0;
unsigned to_skip = 0;
unsigned to_fail = 0;
bool recording = false; // the size log allocates itself

std::vector<std::size_t>& size_log() {
    static std::vector<std::size_t> log;
    return log;
}

} // namespace

unsigned long requests() { return request_count; }
const std::vector<std::size_t>& sizes() { return size_log(); }
unsigned long releases() { return release_count; }
long live() { return static_cast<long>(grant_count) - static_cast<long>(release_count); }

void reset() {
    recording = true;
    size_log().clear();
    size_log().reserve(4096);
    // Zeroed last, because the reserve above may itself pass through allocate and be counted.
    request_count = release_count = grant_count = 0;
    to_skip = to_fail = 0;
}

void fail_next(unsigned count, unsigned skip) {
    to_fail = count;
    to_skip = skip;
}

void* allocate(std::size_t size) {
    if (recording) {
        ++request_count;
        // Growing the log here would re-enter allocate, so sizes beyond its capacity are dropped
        // while requests still count.
        if (size_log().size() < size_log().capacity())
            size_log().push_back(size);
    }
    if (to_fail != 0) {
        // With fail_next(2, 1), one request succeeds, two throw, and the fourth succeeds.
        if (to_skip != 0)
            --to_skip;
        else {
            --to_fail;
            throw std::bad_alloc();
        }
    }
    // malloc(0) may return null, which would be mistaken for exhaustion.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        if (recording)
            ++grant_count;
        return p;
    }
    throw std::bad_alloc();
}

void release(void* p) {
    if (p != nullptr && recording)
        ++release_count;
    std::free(p);
}

} // namespace alloc_probe

void* operator new(std::size_t size) { return alloc_probe::allocate(size); }
void* operator new[](std::size_t size) { return alloc_probe::allocate(size); }
void operator delete(void* p) noexcept { alloc_probe::release(p); }
void operator delete[](void* p) noexcept { alloc_probe::release(p); }
void operator delete(void* p, std::size_t) noexcept { alloc_probe::release(p); }
void operator delete[](void* p, std::size_t) noexcept { alloc_probe::release(p); }
