// SPDX-License-Identifier: BSL-1.0
// The test protocol: named cases that a test module registers, the failures
// that checks, stand-ins and the exception machinery report against the
// running case, and one summary line at the end.
#ifndef PELOADER_HARNESS_H
#define PELOADER_HARNESS_H

#include <string>

namespace pel {

// Records a failure against the running case (or the running phase, such as
// a module's process attach). Any thread may report.
void report_failure(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Records a failure and ends the case at once, without unwinding: what the
// stand-ins do when going on would only hide the fault.
[[noreturn]] void abort_case(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Names what failures are reported against while no case runs.
void set_phase(const std::string& phase);

} // namespace pel

#endif
