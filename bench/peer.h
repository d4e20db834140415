// SPDX-License-Identifier: BSL-1.0
// What the benchmark driver knows of a string implementation: a table of plain
// functions over opaque state.
//
// Each implementation is compiled in a translation unit of its own, some of them
// against another ABI (the reference-counted libstdc++ string) or another standard
// library (libc++), so no string object, and no type whose layout depends on the
// string ABI, may cross between them. Only this header's builtin types do; it
// includes nothing of the standard library but <cstdint>.
#ifndef ZUBCPRT_BENCH_PEER_H
#define ZUBCPRT_BENCH_PEER_H

#include <cstdint>

namespace bench {

// The workloads, over a text of a given number of bytes (the wide strings hold half
// as many units, so every implementation reads the same bytes).
enum Workload : unsigned {
    kCopy,               // copy-construct and destroy
    kSubstr,             // substr() of the whole, destroyed
    kConstruct,          // from a zero-terminated text, destroyed
    kAssign,             // operator= from two other strings in turn
    kAssignText,         // assign(pointer, count) into a string of the same length
    kAppendUnit,         // from empty, one unit at a time
    kAppendUnitReserved, // the same after reserve(length)
    kAppendChunk,        // from empty, 16 bytes at a time
    kAppendChunkReserved,
    kInsertMiddle,  // insert 8 bytes in the middle, erase them again
    kReplaceMiddle, // replace 4 bytes in the middle by 8, and back
    kFindUnit,      // the unit occurs only in the last bytes
    kFindUnitMiss,
    kFindSubstring, // a 4-unit needle, only at the end
    kFindSubstringMiss,
    kRfindSubstring, // the needle only at the start
    kFindFirstOf,    // a set of 4 units, of which one occurs, at the end
    kCompare,        // two equal texts in separate storage
    kConcat,         // a + b + c + d, quarters of the length
    kWorkloadCount
};

enum Prepared { kNotApplicable, kReady, kWrongResult };

// A workload made ready over one text: run performs it `iterations` times.
struct Job {
    void* state = nullptr;
    void (*run)(void* state, std::uint64_t iterations) = nullptr;
    void (*finish)(void* state) = nullptr;
};

struct Peer {
    const char* name;    // as in the benchmark names: zub, host, old_abi, ...
    const char* what;    // for the report: the type and library it measures
    unsigned unit_bytes; // 1 or 2
    bool (*applies)(Workload w);
    // Builds the texts and checks the workload's answer on them once (a search that
    // finds the wrong position would otherwise just look fast).
    Prepared (*prepare)(Workload w, unsigned bytes, Job* job);
    const char* compiler; // of this translation unit
};

// One accessor per translation unit; each returns the number of its peers.
unsigned zub_peers(const Peer** peers);
unsigned host_peers(const Peer** peers);
unsigned old_abi_peers(const Peer** peers);
unsigned libcxx_peers(const Peer** peers); // defined only when libc++ is installed

} // namespace bench

#endif
