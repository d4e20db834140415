// SPDX-License-Identifier: BSL-1.0
// The other half of the import cycle of cycle_a.cpp.
extern "C" __declspec(dllimport) int cycle_a_value();
extern "C" __declspec(dllexport) int cycle_b_calls_back() { return cycle_a_value(); }

extern "C" int __stdcall DllMain(void*, unsigned int, void*) { return 1; }
