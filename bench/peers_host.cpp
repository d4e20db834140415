// SPDX-License-Identifier: BSL-1.0
// The host's strings, and the C library's block routines as the floor that any
// string's copy, unit search and compare can at best reach over the same bytes.
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernels.h"

namespace bench {
namespace {

// The floor at its best: both blocks page-aligned, the second starting half a page
// in. (On some processors a copy whose destination lies a few bytes past a 4 KiB
// multiple from its source runs many times slower; the strings' blocks land where
// malloc puts them.)
struct Blocks {
    char* a;
    char* b_block;
    char* b;
    unsigned bytes;
};

char* page_aligned(unsigned bytes) {
    return static_cast<char*>(std::aligned_alloc(4096, (std::size_t(bytes) + 4095) / 4096 * 4096));
}

Blocks& of(void* p) { return *static_cast<Blocks*>(p); }

void mem_copy(void* p, std::uint64_t n) {
    Blocks& s = of(p);
    for (; n > 0; --n) {
        std::memcpy(s.b, s.a, s.bytes);
        keep(s.b);
    }
}

template <int unit>
void mem_find(void* p, std::uint64_t n) {
    const Blocks& s = of(p);
    for (; n > 0; --n)
        keep(std::memchr(s.a, unit, s.bytes));
}

void mem_compare(void* p, std::uint64_t n) {
    const Blocks& s = of(p);
    for (; n > 0; --n)
        keep(std::memcmp(s.a, s.b, s.bytes));
}

void mem_finish(void* p) {
    std::free(of(p).a);
    std::free(of(p).b_block);
    delete static_cast<Blocks*>(p);
}

bool mem_applies(Workload w) {
    return w == kCopy || w == kFindUnit || w == kFindUnitMiss || w == kCompare;
}

Prepared mem_prepare(Workload w, unsigned bytes, Job* job) {
    if (!mem_applies(w))
        return kNotApplicable;
    auto* s = new Blocks{page_aligned(bytes), page_aligned(bytes + 2048), nullptr, bytes};
    s->b = s->b_block + 2048;
    fill_words(s->a, bytes, 1);
    place(s->a, "quiz", bytes - 4);
    std::memcpy(s->b, s->a, bytes);
    job->state = s;
    job->finish = &mem_finish;
    bool right = true;
    switch (w) {
    case kCopy:
        job->run = &mem_copy;
        break;
    case kFindUnit:
        job->run = &mem_find<'z'>;
        right = std::memchr(s->a, 'z', bytes) == s->a + bytes - 1;
        break;
    case kFindUnitMiss:
        job->run = &mem_find<'Z'>;
        right = std::memchr(s->a, 'Z', bytes) == nullptr;
        break;
    default:
        job->run = &mem_compare;
        right = std::memcmp(s->a, s->b, bytes) == 0;
        break;
    }
    return right ? kReady : kWrongResult;
}

} // namespace

unsigned host_peers(const Peer** peers) {
    using Narrow = StringPeer<std::string>;
    using Wide = StringPeer<std::u16string>;
    static const Peer table[] = {
        {"host", "std::string (host libstdc++, C++11 ABI)", 1, &Narrow::applies, &Narrow::prepare,
         "g++ " __VERSION__},
        {"host_u16", "std::u16string (host libstdc++, C++11 ABI)", 2, &Wide::applies,
         &Wide::prepare, "g++ " __VERSION__},
        {"mem", "memcpy / memchr / memcmp over the same bytes (glibc)", 1, &mem_applies,
         &mem_prepare, "g++ " __VERSION__},
    };
    *peers = table;
    return sizeof table / sizeof table[0];
}

} // namespace bench
