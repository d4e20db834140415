// What the C runtime's start-up library would otherwise give every module that
// the compiler's code refers to: the virtual table that every type descriptor
// names, the floating-point marker, and the end of a noexcept function that an
// exception tries to leave. Compiled without run-time type information, which
// would clash with the type_info defined here.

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

// Nothing can be unwound any further: stop the process where it stands.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the compiler's name
[[noreturn]] void __std_terminate() { __builtin_trap(); }
}
