// SPDX-License-Identifier: BSL-1.0
// What the C runtime's start-up library would otherwise give every module that
// the compiler's code refers to: the virtual table that every type descriptor
// names, and the floating-point marker. Each module needs its own, so the test
// modules compile this file too. Compiled without run-time type information,
// which would clash with the type_info defined here.

class type_info {
public:
    type_info();
    virtual ~type_info();
};

// Defining a constructor makes the compiler emit the virtual table here.
type_info::type_info() {}
type_info::~type_info() {}

extern "C" int _fltused = 0;
