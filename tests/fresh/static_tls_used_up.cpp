// SPDX-License-Identifier: BSL-1.0
// A plugin host that has used up the static TLS block's reserve with plugins
// that need it, and only then loads a plugin that depends on this library: the
// library must load, and the lock must work on threads started afterwards,
// whose numbers then live in the TLS that the loader makes on demand.
//
// The executable does not link the library, or it would be loaded at start
// with room to spare. It loads copies of filler plugins of initial-exec TLS
// from a scratch folder, a kilobyte each until the loader refuses one for want
// of static TLS, then smaller ones down to 8 bytes (what the library's thread
// number takes), and only then the library, by path.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "support/check.h"

namespace {

typedef void (*Member)(void*);
Member construct = nullptr;
Member destroy = nullptr;
int counter = 0; // guarded by the lock

void* take_the_lock(void*) {
    alignas(8) unsigned char guard[8];
    for (int i = 0; i < 1000; ++i) {
        construct(guard);
        construct(guard); // nested: the holder's number is compared
        ++counter;
        destroy(guard);
        destroy(guard);
    }
    return nullptr;
}

// Loads copies of filler until the loader refuses one for want of static TLS;
// false when it refuses for another reason or never does.
bool load_until_refused(const char* filler, const std::filesystem::path& scratch, int& loaded) {
    static int copies = 0;
    for (int tries = 0; tries < 1024; ++tries) {
        const std::filesystem::path copy = scratch / ("filler-" + std::to_string(copies++) + ".so");
        std::filesystem::copy_file(filler, copy);
        if (dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
            const char* const error = dlerror();
            if (std::strstr(error, "static TLS") != nullptr)
                return true;
            (void)std::fprintf(stderr, "%s\n", error);
            return false;
        }
        ++loaded;
    }
    return false;
}

} // namespace

int main() {
    const std::filesystem::path scratch =
        std::filesystem::path(ZUBCPRT_SCRATCH) / std::to_string(getpid());
    std::filesystem::create_directories(scratch);
    const char* const fillers[] = {ZUBCPRT_FILLERS}; // largest first
    int loaded = 0;
    bool ok = true;
    for (const char* filler : fillers)
        ok &= check(load_until_refused(filler, scratch, loaded),
                    "the loader refuses a filler once the reserve is used");
    std::filesystem::remove_all(scratch);
    (void)std::fprintf(stderr, "%d fillers loaded\n", loaded);

    void* const library = dlopen(ZUBCPRT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        (void)std::fprintf(stderr, "%s\n", dlerror());
    if (!check(library != nullptr, "the library loads after the reserve is used"))
        return 1;
    construct = reinterpret_cast<Member>(dlsym(library, "_ZN3zub7_LockitC1Ev"));
    destroy = reinterpret_cast<Member>(dlsym(library, "_ZN3zub7_LockitD1Ev"));
    if (!check(construct != nullptr && destroy != nullptr, "the guard's members are found"))
        return 1;

    pthread_t threads[2];
    for (pthread_t& thread : threads)
        ok &=
            check(pthread_create(&thread, nullptr, take_the_lock, nullptr) == 0, "a thread starts");
    for (pthread_t& thread : threads)
        (void)pthread_join(thread, nullptr);
    ok &= check(counter == 2000, "guards on new threads exclude each other");
    return ok ? 0 : 1;
}
