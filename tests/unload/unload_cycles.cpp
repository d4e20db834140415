// SPDX-License-Identifier: BSL-1.0
// Loading and unloading the library again and again, as a host that loads and
// drops plugins does: every dlclose must really unmap it and run its exit list
// (which tears the lock down), every load must start from a lock that was never
// set up, and a thousand cycles must leave no memory or descriptors behind.
//
// This executable does not link the library, or it could never unload: it opens
// it by path and reaches the guard through dlsym. The first guard of a load
// registers the lock's teardown on the library's exit list, whose block comes
// from realloc, and the unload discards that list with free. The library reaches
// both through the dynamic linker, so the definitions below take their place
// (the executable exports them) and count the calls made from inside the
// library's own image: each load's registration and each unload's discarding.
#include <dirent.h>
#include <dlfcn.h>
#include <malloc.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/image.h"

#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#else
#define RUNNING_ON_VALGRIND 0
#endif

namespace {

// The image of the loaded library, while it is loaded.
image::span library;
int registrations = 0;               // realloc from the image: the exit list gets its block
int discards = 0;                    // free of a block from the image: the list is discarded
std::uintptr_t registered_block = 0; // the latest of each
std::uintptr_t discarded_block = 0;

typedef void* (*Realloc)(void*, size_t);
typedef void (*Free)(void*);
constinit image::next_definition<Realloc> real_realloc("realloc");
constinit image::next_definition<Free> real_free("free");

} // namespace

extern "C" ZUBCPRT_STAND_IN void* realloc(void* block, size_t bytes) {
    const Realloc real = real_realloc.get();
    void* const result = real != nullptr ? real(block, bytes) : nullptr;
    if (library.contains(__builtin_return_address(0))) {
        ++registrations;
        registered_block = reinterpret_cast<std::uintptr_t>(result);
    }
    return result;
}

extern "C" ZUBCPRT_STAND_IN void free(void* block) {
    // An unload with an empty list frees no block: free(nullptr) discards nothing.
    if (block != nullptr && library.contains(__builtin_return_address(0))) {
        ++discards;
        discarded_block = reinterpret_cast<std::uintptr_t>(block);
    }
    // Null only within the look-up, where dlsym frees its last error text: the
    // very block that the outer call, the one looking free up, then frees.
    if (const Free real = real_free.get())
        real(block);
}

namespace {

std::string real_path(const char* path) {
    char resolved[PATH_MAX];
    return realpath(path, resolved) != nullptr ? resolved : path;
}

const std::string& library_path() {
    static const std::string path = real_path(ZUBCPRT_LIBRARY);
    return path;
}

bool mapped() {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(library_path()) != std::string::npos)
            return true;
    return false;
}

// The loader's own answer: RTLD_NOLOAD finds only a library that is still loaded.
bool loaded() {
    void* const handle = dlopen(library_path().c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

unsigned open_descriptors() {
    unsigned count = 0;
    if (DIR* const dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr)
            ++count;
        closedir(dir);
    }
    return count;
}

// A field of /proc/self/status, in kB.
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

// The kB the program has mapped, from its own list of mappings. A user-mode
// emulator shows the program its own mappings there, without the emulator's.
long mappings_kb() {
    std::ifstream maps("/proc/self/maps");
    unsigned long total = 0;
    for (std::string line; std::getline(maps, line);) {
        // "start-end perms ...", both in hexadecimal.
        char* dash = nullptr;
        const unsigned long start = std::strtoul(line.c_str(), &dash, 16);
        if (*dash == '-')
            total += std::strtoul(dash + 1, nullptr, 16) - start;
    }
    return long(total / 1024);
}

// Under a user-mode emulator the status figures are the emulator's process: its
// own mappings, far larger than the program's, are counted there, and they grow
// by themselves as it translates code.
bool emulated() { return status_kb("VmSize") - mappings_kb() > 64L * 1024; }

// The process's sizes tell leaks apart only over the C library's own allocator:
// the sanitizers' and valgrind's keep freed blocks aside, and grow meanwhile.
bool plain_allocator() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#else
    return RUNNING_ON_VALGRIND == 0;
#endif
}

// One load of the library with its guard's constructor and destructor.
class Loaded {
public:
    Loaded() : handle_(dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr)
            return;
        construct_ = reinterpret_cast<Member>(dlsym(handle_, "_ZN3zub7_LockitC1Ev"));
        destroy_ = reinterpret_cast<Member>(dlsym(handle_, "_ZN3zub7_LockitD1Ev"));
        // A fresh image each time: a leftover span would count stale calls.
        library = image::containing(reinterpret_cast<const void*>(construct_));
    }
    ~Loaded() { close(); }
    Loaded(const Loaded&) = delete;
    Loaded& operator=(const Loaded&) = delete;

    bool usable() const {
        return handle_ != nullptr && construct_ != nullptr && destroy_ != nullptr;
    }

    // Two nested guards and a third after them, on this thread.
    void take_guards() {
        unsigned char outer[1], inner[1]; // a guard is one byte of no data
        construct_(outer);
        construct_(inner);
        destroy_(inner);
        destroy_(outer);
        construct_(outer);
        destroy_(outer);
    }

    int close() {
        const int result = handle_ != nullptr ? dlclose(handle_) : 0;
        handle_ = nullptr;
        library = {}; // gone: whatever is mapped there next is not the library
        return result;
    }

private:
    typedef void (*Member)(void*);
    void* handle_;
    Member construct_ = nullptr;
    Member destroy_ = nullptr;
};

TEST(Unload, DlcloseUnmapsTheLibraryAndItsExitListTearsTheLockDown) {
    const int registrations_before = registrations, discards_before = discards;
    Loaded loaded_library;
    ASSERT_TRUE(loaded_library.usable()) << dlerror();
    ASSERT_TRUE(mapped() && loaded());
    loaded_library.take_guards();
    EXPECT_EQ(registrations - registrations_before, 1)
        << "the first guard registers the lock's teardown, once";
    EXPECT_EQ(discards - discards_before, 0) << "the exit list went before the unload";

    ASSERT_EQ(loaded_library.close(), 0) << dlerror();
    EXPECT_FALSE(loaded()) << "the loader still holds the library after dlclose";
    EXPECT_FALSE(mapped()) << library_path() << " is still mapped after dlclose";
    EXPECT_EQ(discards - discards_before, 1) << "the exit list was not run and discarded at unload";
    EXPECT_EQ(discarded_block, registered_block) << "the unload discarded another block";
}

TEST(Unload, AThousandCyclesLeaveNothingBehind) {
    // Every tenth load takes no guard: its exit list is empty and tears nothing down.
    const int cycles = 1000, warm_up = 50;
    int guarded = 0, not_unloaded = 0, fresh_registrations = 0, discards_seen = 0;
    int other_blocks = 0; // unloads that discarded a block their load did not register
    unsigned fds = 0;
    long heap = 0, mapped_kb = 0, resident_kb = 0;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        if (cycle == warm_up) {
            fds = open_descriptors();
            heap = long(mallinfo2().uordblks);
            mapped_kb = mappings_kb();
            resident_kb = status_kb("VmRSS");
        }
        const int registrations_before = registrations, discards_before = discards;
        registered_block = discarded_block = 0;
        Loaded loaded_library;
        ASSERT_TRUE(loaded_library.usable()) << "cycle " << cycle << ": " << dlerror();
        const bool guard = cycle % 10 != 9;
        if (guard) {
            loaded_library.take_guards();
            ++guarded;
        }
        ASSERT_EQ(loaded_library.close(), 0) << "cycle " << cycle << ": " << dlerror();
        not_unloaded += loaded() ? 1 : 0;
        fresh_registrations += registrations - registrations_before;
        discards_seen += discards - discards_before;
        other_blocks += discarded_block != registered_block ? 1 : 0;
    }
    EXPECT_EQ(not_unloaded, 0);
    EXPECT_EQ(fresh_registrations, guarded)
        << "each load's first guard registers a new lock's teardown";
    EXPECT_EQ(discards_seen, guarded) << "each unload after a guard discards its exit list";
    EXPECT_EQ(other_blocks, 0) << "an unload discarded a block its load did not register";
    EXPECT_FALSE(mapped());

    // 950 cycles: a leak of one block or one page a cycle is far above these margins.
    EXPECT_EQ(open_descriptors(), fds);
    EXPECT_LE(long(mallinfo2().uordblks) - heap, 4096) << "bytes in use on the heap grew";
    if (plain_allocator()) {
        EXPECT_LE(mappings_kb() - mapped_kb, 1024) << "kB mapped grew";
        if (emulated())
            std::printf("resident kB not checked: under emulation they are the emulator's\n");
        else
            EXPECT_LE(status_kb("VmRSS") - resident_kb, 1024) << "kB resident grew";
    }
}

} // namespace
