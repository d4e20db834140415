// SPDX-License-Identifier: BSL-1.0
// A case as a test module lays it out in its .pelcase section (pel.h) and as
// the loader reads it back: one struct for both sides, written so that the
// module's compiler and the loader's lay it out alike (three 32-bit pointers).
#ifndef PEL_CASE_H
#define PEL_CASE_H

struct pel_case {
    const char* name;
    void (*run)();
    const char* expected_failure; // null for a case that must pass
};

#endif
