// SPDX-License-Identifier: BSL-1.0
// A plugin loaded into a link-map namespace of its own (dlmopen) brings its own
// C library, whose threads leave this namespace's word for "one thread"
// (__libc_single_threaded) at one. Four such threads take the lock in turn: the
// lock must not trust that word, or two threads take the plain path at once
// and a plain leave wakes nobody, which hangs the program. The host has taken
// a guard before, as a host does. Exits 0 when every hold came back.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

#include "platform/threads.h"
#include "support/check.h"
#include "zubcprt.h"

namespace {

constexpr int threads = 4;
constexpr int rounds = 20000;
int counter = 0; // guarded by the lock

void* take_the_lock(void*) {
    for (int i = 0; i < rounds; ++i) {
        zub::_Lockit guard;
        zub::_Lockit nested;
        ++counter;
    }
    return nullptr;
}

} // namespace

int main() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The sanitizers' runtimes do not follow a second C library.
    (void)std::fprintf(stderr, "skipped under a sanitizer\n");
    return 77;
#endif
    alarm(60); // a hang ends the test
    {
        zub::_Lockit guard; // the host's own first guard
    }
    void* const plugin = dlmopen(LM_ID_NEWLM, ZUBCPRT_SPAWNER, RTLD_NOW | RTLD_LOCAL);
    if (plugin == nullptr)
        (void)std::fprintf(stderr, "%s\n", dlerror());
    if (!check(plugin != nullptr, "the plugin loads in a namespace of its own"))
        return 1;
    typedef int (*Spawn)(void* (*)(void*), void*, int);
    const auto spawn = reinterpret_cast<Spawn>(dlsym(plugin, "spawn_and_join"));
    if (!check(spawn != nullptr, "the plugin's entry is found"))
        return 1;

    bool ok = check(spawn(take_the_lock, nullptr, threads) == 0, "the plugin's threads run");
    ok &= check(zub::platform::single_threaded(),
                "this namespace's C library still says one thread (the case under test)");
    ok &= check(counter == threads * rounds, "every guard excluded the others");
    return ok ? 0 : 1;
}
