// SPDX-License-Identifier: BSL-1.0
// Shared by the self-test module's files.
#ifndef SELFTEST_TESTS_H
#define SELFTEST_TESTS_H

#include "../include/pel.h"
#include "selftest.h"

// What the test module's entry point saw, for the cases to check.
struct entry_record {
    int library_attached_at_our_attach;
    int thread_attaches;
    int thread_detaches;
};
extern entry_record entry_seen;

// Deletes what a case left to show that the loader finds held sections.
void delete_sections_left_held();

#endif
