// SPDX-License-Identifier: BSL-1.0
// A test module that imports from a module importing from it in turn: the
// loader binds the cycle with each module loaded once.
#include "../include/pel.h"

extern "C" __declspec(dllimport) int cycle_b_calls_back();
extern "C" __declspec(dllexport) int cycle_a_value() { return 7; }

PEL_CASE(import_cycle_is_bound_both_ways) { PEL_CHECK_EQUAL(cycle_b_calls_back(), 7); }

extern "C" int __stdcall DllMain(void*, unsigned int, void*) { return 1; }
