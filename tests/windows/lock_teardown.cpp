// SPDX-License-Identifier: BSL-1.0
// _Lockit once the library's exit list has run, in a module of its own: the
// teardown is final. The system deletes the section outright, so afterwards no
// guard enters or leaves it, on a thread that held the lock before or on any
// other; the loader reports an entry into a section that is gone, and a leave
// of one this thread does not hold.
#include "tests.h"

namespace {

unsigned long __stdcall take_the_lock(void* p) {
    std::_Lockit lock;
    InterlockedIncrement(static_cast<long volatile*>(p));
    return 0;
}

} // namespace

PEL_CASE(after_teardown_guards_neither_enter_nor_leave) {
    auto* before = new std::_Lockit; // sets the lock up; this thread holds it
    delete before;                   // the system would not delete a held section
    const unsigned int contended = pel_contended_entries();
    pel_process_detach(&std::string::npos); // the library's exit list runs

    // The guards of one thread, nested and out of order, and another thread's.
    auto* outer = new std::_Lockit;
    { std::_Lockit inner; }
    auto* later = new std::_Lockit;
    long volatile entered = 0;
    run_threads(take_the_lock, const_cast<long*>(&entered), 1); // blocks on nothing
    delete outer;
    delete later;
    PEL_CHECK_EQUAL(entered, 1);
    PEL_CHECK_EQUAL(pel_contended_entries(), contended);
}
