// What the C runtime's start-up library would give a client module: the virtual
// table that every type descriptor names, the floating-point marker, and the
// end of a noexcept function that an exception tries to leave, which here ends
// the case. Compiled without run-time type information, which would clash with
// the type_info defined here.

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's names
#include <pel.h>

class type_info {
public:
    type_info();
    virtual ~type_info();
};

// Defining a constructor makes the compiler emit the virtual table here.
type_info::type_info() {}
type_info::~type_info() {}

extern "C" {

int _fltused = 0;

[[noreturn]] void __std_terminate() { pel_terminate(); }
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
