// SPDX-License-Identifier: BSL-1.0
// The plugin that the namespace test loads with dlmopen: it starts threads with
// the C library of its own namespace and waits for them.
#include <pthread.h>

extern "C" __attribute__((visibility("default"))) int spawn_and_join(void* (*work)(void*),
                                                                     void* argument, int count) {
    pthread_t threads[16];
    if (count > 16)
        return -1;
    int started = 0;
    for (; started < count; ++started)
        if (pthread_create(&threads[started], nullptr, work, argument) != 0)
            break;
    for (int i = 0; i < started; ++i)
        (void)pthread_join(threads[i], nullptr);
    return started == count ? 0 : -1;
}
