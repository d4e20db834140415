// SPDX-License-Identifier: BSL-1.0
// What the host of this example finds in its two plugins: one C entry point each,
// returning a table of functions. The host and both plugins are linked against
// libzubcprt.so.1, so the three share one copy of its code, its tables and its
// lock, and pass its strings and exceptions to each other freely.
#ifndef ZUBCPRT_EXAMPLES_PLUGINS_PLUGIN_H
#define ZUBCPRT_EXAMPLES_PLUGINS_PLUGIN_H

#include <atomic>

#include "zubcprt.h"

// What exists once in the process when every module uses the one library.
struct Shared {
    const char* empty_text;               // zub::string().c_str(): the static terminator
    const unsigned short* classification; // zub::_pctype
};

// The maker builds strings and exceptions.
struct Maker {
    Shared (*shared)();
    zub::string* (*make_string)(const char* text);
    // An out_of_range whose message shares its block with `message`.
    zub::out_of_range* (*make_error)(const zub::string& message);
    // Takes a guard on the calling thread and gives it back.
    void (*take_guard)();
};

// The editor copies, edits and raises them.
struct Editor {
    Shared (*shared)();
    // A copy, which shares the block of `s`.
    zub::string* (*share)(const zub::string& s);
    void (*append)(zub::string& s, const char* tail);
    // Raises a copy of `error`.
    void (*raise)(const zub::out_of_range& error);
    // Reads one unit past the end, which the library answers with out_of_range.
    char (*read_past_end)(const zub::string& s);
    // A thread that takes a guard: `stage` reads 1 while it waits, 2 once it holds it.
    void* (*start_contender)(std::atomic<int>* stage);
    void (*join_contender)(void* contender);
};

extern "C" const Maker* zub_example_maker();
extern "C" const Editor* zub_example_editor();

#endif
