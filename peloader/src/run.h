// SPDX-License-Identifier: BSL-1.0
// How the driver runs one case or phase and collects what it reported.
#ifndef PELOADER_RUN_H
#define PELOADER_RUN_H

#include <string>
#include <vector>

namespace pel {

// Starts collecting failures for `name`; past the timeout the process ends
// with a failing summary.
void begin_run(const std::string& name, unsigned int timeout_seconds);
std::vector<std::string> end_run();
void set_watchdog_counts(unsigned int cases, unsigned int failed);

} // namespace pel

#endif
