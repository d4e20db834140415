// SPDX-License-Identifier: BSL-1.0
// _Lockit: a scope guard over the one lock that the whole process shares.
//
// Constructing a guard makes the calling thread hold the lock; destroying it gives
// that hold back. The lock is recursive, so nested guards on one thread are fine,
// and every module of the application that uses this library uses the same lock.
// The library's own code never takes it. The first guard ever constructed sets the
// lock up; unloading the library tears it down, after which guards block nothing:
// only a thread still holding the lock from before keeps counting its guards.
//
// Guards are not async-signal-safe: a signal handler that constructs one can
// deadlock its own thread, when the signal came while that thread was partway
// into or out of the lock, as with the C library's mutexes. After fork, the
// child's one thread can take the lock when the thread that forked held it (its
// guards then give their holds back as usual), and blocks for good when
// another thread, which the child does not have, held it.
#ifndef ZUBCPRT_LOCK_LOCKIT_H
#define ZUBCPRT_LOCK_LOCKIT_H

#include "../base/config.h"

namespace ZUBCPRT_NAMESPACE {

class ZUBCPRT_API _Lockit {
public:
    // Returns once this thread holds the lock, or at once after teardown.
    _Lockit() noexcept;
    // Gives back one hold, if the lock is still there.
    ~_Lockit() noexcept;
    // A copy would give back a hold it never took.
    _Lockit(const _Lockit&) = delete;
    // Does nothing: each guard keeps giving back exactly its own hold.
    _Lockit& operator=(const _Lockit& other) noexcept;
};

} // namespace ZUBCPRT_NAMESPACE

#endif
