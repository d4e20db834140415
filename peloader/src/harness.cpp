// SPDX-License-Identifier: BSL-1.0
#include "harness.h"

#include "run.h"
#include "services.h"
#include "thread.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace pel {

namespace {

// Several threads of one case can report at the same moment, so add_failure appends under this
// lock.
pthread_mutex_t failures_lock = PTHREAD_MUTEX_INITIALIZER;
std::vector<std::string> failures;
std::string phase;

// Kept apart from `phase` so that the watchdog can print it from a signal.
char watchdog_context[256];
unsigned int watchdog_cases = 0;
unsigned int watchdog_failed = 0;

// The later of the two separators wins: src\tests/a.cpp gives a.cpp, and a path with neither comes
// back whole.
const char* base_name(const char* path) {
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    return last != nullptr ? last + 1 : path;
}

// The text is formatted before the lock is taken, and cut at 1023 characters.
void add_failure(const char* format, va_list args) {
    char message[1024];
    std::vsnprintf(message, sizeof message, format, args);
    pthread_mutex_lock(&failures_lock);
    failures.emplace_back(message);
    pthread_mutex_unlock(&failures_lock);
}

// Runs as the alarm's signal handler, so it writes the line directly and touches neither the list
// nor its lock, which the interrupted thread may hold. The added 1 counts the case that hung.
void on_timeout(int) {
    char line[512];
    int n = std::snprintf(line, sizeof line,
                          "FAIL %s: did not finish in time\npeloader: %u cases, %u failed\n",
                          watchdog_context, watchdog_cases, watchdog_failed + 1);
    if (n > 0)
        (void)!write(1, line, static_cast<std::size_t>(n));
    _exit(1);
}

} // namespace

void report_failure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    add_failure(format, args);
    va_end(args);
}

// Does not return: the failure is recorded, then control goes to the current guard of the calling
// thread. Without a guard there is nowhere to resume, so the process prints the message and ends
// with status 3.
void abort_case(const char* format, ...) {
    va_list args;
    va_start(args, format);
    add_failure(format, args);
    va_end(args);
    guard* g = this_thread().current_guard;
    if (g == nullptr) {
        std::fprintf(stderr, "peloader: %s: %s\n", phase.c_str(), failures.back().c_str());
        _exit(3);
    }
    resume_guard(*g);
}

void set_phase(const std::string& name) {
    phase = name;
    std::snprintf(watchdog_context, sizeof watchdog_context, "%s", name.c_str());
}

void begin_run(const std::string& name, unsigned int timeout_seconds) {
    pthread_mutex_lock(&failures_lock);
    failures.clear();
    pthread_mutex_unlock(&failures_lock);
    set_phase(name);
    signal(SIGALRM, on_timeout);
    // Armed last, so that a timeout already finds the name and the handler in place.
    alarm(timeout_seconds);
}

std::vector<std::string> end_run() {
    alarm(0);
    pthread_mutex_lock(&failures_lock);
    std::vector<std::string> found;
    // Takes the failures out and leaves the list empty in one step.
    found.swap(failures);
    pthread_mutex_unlock(&failures_lock);
    return found;
}

void set_watchdog_counts(unsigned int cases, unsigned int failed) {
    watchdog_cases = cases;
    watchdog_failed = failed;
}

namespace harness {

// Gives ok back unchanged, so the caller can stop on a failed check.
int check(int ok, const char* text, const char* file, int line) {
    if (ok == 0)
        report_failure("%s(%d): %s", base_name(file), line, text);
    return ok;
}

// Values are compared as 32 unsigned bits, so a -1 is reported as 4294967295 (0xffffffff).
int check_equal(std::uint32_t actual, std::uint32_t expected, const char* text, const char* file,
                int line) {
    if (actual == expected)
        return 1;
    report_failure("%s(%d): %s: %u (0x%x), expected %u (0x%x)", base_name(file), line, text, actual,
                   actual, expected, expected);
    return 0;
}

int check_text(const char* actual, const char* expected, const char* text, const char* file,
               int line) {
    // A null text never matches, not even another null.
    if (actual != nullptr && expected != nullptr && std::strcmp(actual, expected) == 0)
        return 1;
    report_failure("%s(%d): %s: \"%s\", expected \"%s\"", base_name(file), line, text,
                   actual != nullptr ? actual : "(null)",
                   expected != nullptr ? expected : "(null)");
    return 0;
}

void terminate() { abort_case("terminate called"); }

} // namespace harness

} // namespace pel
