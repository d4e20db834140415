// SPDX-License-Identifier: BSL-1.0
// A host program and two plugins, each linked against libzubcprt.so.1: strings
// and exceptions built in one module are copied, edited, raised and freed in the
// others, and one lock serialises all three. Exits 0 when every check holds.
// Usage: plugins_host [maker.so editor.so]
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <typeinfo>

#include "plugin.h"

namespace {

// Counts failed checks over the whole run: a failure doesn't stop the checks after it, and main
// turns the total into the exit status. It's a plain int, since only the host's main thread calls
// check.
int failures = 0;

void check(bool ok, const char* what) {
    std::printf("  %s %s\n", ok ? "ok  " : "FAIL", what);
    failures += ok ? 0 : 1;
}

// The share count: the byte just before a string's first unit.
unsigned share_count(const zub::string& s) {
    // The count is of owners beyond the first: 0 for a sole owner, 1 for two.
    return reinterpret_cast<const unsigned char*>(s.c_str())[-1];
}

// Nothing verifies that Table matches what the entry point returns, so the caller must pair the
// type with the right name. The handle is never closed, which keeps the returned table and its
// functions mapped until the process ends.
template <class Table>
const Table* load(const char* path, const char* entry) {
    // RTLD_NOW makes an unresolved symbol fail here, not at a later call.
    void* const module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        (void)std::fprintf(stderr, "cannot load %s: %s\n", path, dlerror());
        return nullptr;
    }
    typedef const Table* (*Entry)();
    const Entry get = reinterpret_cast<Entry>(dlsym(module, entry));
    return get != nullptr ? get() : nullptr;
}

void one_library(const Maker& maker, const Editor& editor) {
    std::puts("one copy of the library");
    // The temporary string is gone after this statement, so its pointer serves only as an address
    // to compare.
    const Shared host = {zub::string().c_str(), zub::_pctype};
    const Shared made = maker.shared(), edited = editor.shared();
    check(made.empty_text == host.empty_text && edited.empty_text == host.empty_text,
          "one static empty terminator in all three modules");
    check(made.classification == host.classification &&
              edited.classification == host.classification,
          "one classification table in all three modules");
}

void strings(const Maker& maker, const Editor& editor) {
    std::puts("a string made in the maker, shared by the editor, freed by the host");
    zub::string* made = maker.make_string("made in the maker");
    zub::string* copy = editor.share(*made);
    check(copy->c_str() == made->c_str(), "the editor's copy reads the maker's block");
    check(share_count(*made) == 1, "whose share count is 1: two owners");
    delete made; // the host gives back the maker's string; the copy keeps the block
    check(share_count(*copy) == 0, "the copy is the block's one owner now");
    // Taken before the append, which must fit in the block's spare room for the address to hold:
    // 17 units grow to 25.
    const char* const block = copy->c_str();
    editor.append(*copy, ", edited");
    check(copy->c_str() == block, "so the editor edits it in place");
    check(std::strcmp(copy->c_str(), "made in the maker, edited") == 0, copy->c_str());

    // The count is 1 again here, so the append below must leave copy's block alone and bring it
    // back to 0.
    zub::string* second = editor.share(*copy);
    editor.append(*second, " twice");
    check(second->c_str() != copy->c_str() && share_count(*copy) == 0,
          "an edit of a shared block copies it first");
    check(std::strcmp(copy->c_str(), "made in the maker, edited") == 0, "the first is unchanged");
    delete second;
    delete copy; // the block made by the maker goes back here, in the host
}

void exceptions(const Maker& maker, const Editor& editor) {
    std::puts("an exception made in the maker, raised by the editor, caught by the host");
    zub::string* message = maker.make_string("position 99 of 3");
    zub::out_of_range* error = maker.make_error(*message);
    check(error->what() == message->c_str(), "its message shares the maker's string");
    try {
        editor.raise(*error);
        check(false, "the editor raises");
    } catch (const zub::logic_error& caught) {
        // Catching by reference keeps the thrown object's own class visible; a catch by value
        // would slice it to logic_error.
        check(typeid(caught) == typeid(zub::out_of_range), "caught as its own class");
        check(caught.what() == message->c_str(), "the raised copy shares the message too");
    }
    delete error;
    try {
        // The message has 16 units, so the index passed is 16 and the last valid one is 15.
        editor.read_past_end(*message);
        check(false, "reading past the end raises");
    } catch (const zub::out_of_range& caught) {
        check(std::strcmp(caught.what(), "invalid string position") == 0, caught.what());
    }
    delete message;
}

void one_lock(const Maker& maker, const Editor& editor) {
    std::puts("one lock for all three modules");
    std::atomic<int> stage{0};
    void* contender = nullptr;
    {
        zub::_Lockit held;  // the host's guard
        maker.take_guard(); // the maker's guard on the same thread: recursive, no wait
        check(true, "a plugin's guard nests inside the host's");
        contender = editor.start_contender(&stage);
        // Without this wait the thread might not have started, and stage would still be 0 at the
        // check.
        while (stage == 0)
            std::this_thread::yield();
        // If the editor had a separate lock, this pause would give its thread time to reach stage
        // 2 and fail the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        check(stage == 1, "the editor's guard on another thread waits for the host's");
    }
    // Joined only after the inner scope has released the lock: joining inside it would deadlock.
    // It must also precede the return, as the thread writes to the local stage.
    editor.join_contender(contender);
    check(stage == 2, "and gets the lock once the host's guard has ended");
}

} // namespace

int main(int argc, char** argv) {
    // Paths are taken from the command line only when both are given; a single argument is
    // ignored.
    const char* maker_path = argc > 2 ? argv[1] : ZUBCPRT_MAKER_PLUGIN;
    const char* editor_path = argc > 2 ? argv[2] : ZUBCPRT_EDITOR_PLUGIN;
    const Maker* maker = load<Maker>(maker_path, "zub_example_maker");
    const Editor* editor = load<Editor>(editor_path, "zub_example_editor");
    if (maker == nullptr || editor == nullptr)
        return 1;
    one_library(*maker, *editor);
    strings(*maker, *editor);
    exceptions(*maker, *editor);
    one_lock(*maker, *editor);
    std::printf("%s\n", failures == 0 ? "all checks passed" : "some checks failed");
    return failures == 0 ? 0 : 1;
}
