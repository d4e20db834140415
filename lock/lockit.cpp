// SPDX-License-Identifier: BSL-1.0
#include "lockit.h"

#include "../base/internal/exit_list.h"
#include "../platform/internal/runtime.h"
#include "../platform/internal/sync.h"
#include "../platform/internal/tsan.h"

namespace ZUBCPRT_NAMESPACE {
namespace {

// The lock state only ever moves forwards through these values.
enum lock_state : std::int32_t {
    uninitialised = 0,
    initialising = 1, // one thread is setting up the section
    ready = 2,        // the section exists; guards lock it
    torn_down = 3,    // the exit list has run; final
};

// Each on a cache line of its own: every guard reads the state, and the
// section's line moves between the threads that take the lock.
alignas(64) constinit volatile std::int32_t state = uninitialised;
// Valid only while state reads ready; zero bytes until then.
alignas(64) constinit platform::section section = {};

// Entry and leave as ThreadSanitizer sees them, out of the plain path.
[[gnu::noinline]] void enter_annotated() noexcept {
    platform::tsan::before_enter(&section);
    platform::enter_section(&section);
    platform::tsan::after_enter(&section);
}
[[gnu::noinline]] void leave_annotated() noexcept {
    platform::tsan::before_leave(&section);
    platform::leave_section(&section);
    platform::tsan::after_leave(&section);
}

inline void enter() noexcept {
    if (platform::tsan::present())
        enter_annotated();
    else
        platform::enter_section(&section);
}
inline void leave() noexcept {
    if (platform::tsan::present())
        leave_annotated();
    else
        platform::leave_section(&section);
}

void teardown() noexcept {
    // One exchange: the state is final from here on, and the section is retired
    // only if it was ever made.
    if (platform::exchange(&state, torn_down) == ready)
        platform::retire_section(&section);
}

// The first guards of the process: set the lock up, or wait while another
// thread does. True when this guard is to enter the section: the lock is ready,
// or torn down while this thread still holds it.
[[gnu::noinline]] bool set_up_or_wait(std::int32_t seen) noexcept {
    if (seen == uninitialised) {
        // The claim moves only 0 to 1: a destructor elsewhere decides from the state
        // alone whether to leave, so a ready state must never read initialising again.
        seen = platform::compare_exchange(&state, initialising, uninitialised);
        if (seen == uninitialised) {
            platform::set_up_section(&section);
            if (platform::tsan::present())
                platform::tsan::created(&section);
            // Unregistered, the lock still works; the section is then never retired.
            (void)register_at_exit(&teardown);
            // Release: whoever reads ready must see the initialised section.
            platform::store_release(&state, ready);
            return true;
        }
    }
    while ((seen = platform::load_acquire(&state)) == initialising)
        platform::sleep_for(1);
    // Torn down: a thread that still holds the section (a guard from before
    // teardown lives) enters it once more, which only counts, so that this
    // guard's leave is its own and the older guard's hold stays. Any other
    // thread holds nothing and enters nothing; where the section is really
    // gone, nobody holds it.
    return seen == ready || platform::section_held_by_this_thread(&section);
}

} // namespace

_Lockit::_Lockit() noexcept {
    // Once set up: one load and one entry.
    const std::int32_t seen = platform::load_acquire(&state);
    if (seen == ready || set_up_or_wait(seen))
        enter();
}

_Lockit::~_Lockit() noexcept {
    // After teardown every guard that entered still gives its hold back, so
    // threads waiting for the lock are released: a section retired while in use
    // stays a working mutex wherever anyone can still hold it. A guard that
    // entered nothing was made on a thread that held nothing, and holds nothing
    // still.
    const std::int32_t seen = platform::load_acquire(&state);
    if (seen == ready || (seen == torn_down && platform::section_held_by_this_thread(&section)))
        leave();
}

_Lockit& _Lockit::operator=(const _Lockit&) noexcept { return *this; }

} // namespace ZUBCPRT_NAMESPACE
