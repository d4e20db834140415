// SPDX-License-Identifier: BSL-1.0
// The plugin that copies, edits and raises what the maker built.
#include <thread>

#include "plugin.h"

namespace {

Shared shared() { return Shared{zub::string().c_str(), zub::_pctype}; }

zub::string* share(const zub::string& s) { return new zub::string(s); }

void append(zub::string& s, const char* tail) { s += tail; }

// The copy shares the message's block; copying a string may still allocate.
void raise(const zub::out_of_range& error) { throw error; } // NOLINT(cert-err60-cpp)

char read_past_end(const zub::string& s) { return s.at(s.size()); }

void* start_contender(std::atomic<int>* stage) {
    return new std::thread([stage] {
        *stage = 1;
        zub::_Lockit guard;
        *stage = 2;
    });
}

void join_contender(void* contender) {
    std::thread* thread = static_cast<std::thread*>(contender);
    thread->join();
    delete thread;
}

const Editor editor = {shared,        share,           append,        raise,
                       read_past_end, start_contender, join_contender};

} // namespace

extern "C" const Editor* zub_example_editor() { return &editor; }
