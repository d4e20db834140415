// SPDX-License-Identifier: BSL-1.0
// A replaced global operator new for the allocation tests: it counts requests
// and can be told to fail chosen ones, as an exhausted heap would.
#ifndef ZUBCPRT_TESTS_ALLOC_COUNTING_NEW_H
#define ZUBCPRT_TESTS_ALLOC_COUNTING_NEW_H

#include <cstddef>
#include <vector>

namespace alloc_probe {

// Requests made since the last reset, with their sizes in bytes.
unsigned long requests();
const std::vector<std::size_t>& sizes();
unsigned long releases();
// Blocks handed out and not yet given back: negative when blocks from before the
// reset have been given back since.
long live();
void reset();

// The next `count` requests raise std::bad_alloc (after `skip` that succeed).
void fail_next(unsigned count, unsigned skip = 0);
// Every request from the k-th on (counting from 1) raises: a heap that, once
// exhausted, stays so.
inline void fail_from(unsigned k) { fail_next(~0u, k - 1); }

// Counts from construction and stops failing at destruction.
class Scope {
public:
    Scope() { reset(); }
    ~Scope() { fail_next(0); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace alloc_probe

#endif
