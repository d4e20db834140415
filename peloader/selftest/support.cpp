// SPDX-License-Identifier: BSL-1.0
// What the C runtime would otherwise give each module: the vtable that every
// type descriptor names and the floating-point marker. Compiled without
// run-time type information, which would clash with the type_info defined here.

class type_info {
public:
    virtual ~type_info();
};
type_info::~type_info() {}

inline void* operator new(unsigned int, void* where) noexcept { return where; }

// Constructing one makes the compiler emit the vtable in this module.
void support_emit_type_info_vtable(void* where) { ::new (where) type_info(); }

extern "C" int _fltused = 0;
