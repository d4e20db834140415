// SPDX-License-Identifier: BSL-1.0
// The exception classes. The family bases logic_error and runtime_error keep
// their message in a narrow string, which shares its block with the string it was
// built from and with the message of every copy; their base part holds "".
// bad_alloc and bad_exception keep their text in the base part.
#include "stdexcept.h"

namespace ZUBCPRT_NAMESPACE {

// Constant-initialised, so nothing runs at load.
#if defined(_WIN32)
namespace detail {
// The compiler emits a literal only where it is used; this table uses all three,
// so that the module has each to export under its literal name.
extern const char* const exported_literals[] = {
    ZUBCPRT_EMPTY_MESSAGE, ZUBCPRT_BAD_ALLOCATION_MESSAGE, ZUBCPRT_BAD_EXCEPTION_MESSAGE};
} // namespace detail
#else
const char _Empty_message[1] = "";
const char _Bad_allocation_message[15] = "bad allocation";
const char _Bad_exception_message[14] = "bad exception";
#endif

// Each class raises a copy of itself as its own class: `*this` has the static type
// of the class that defines _Doraise, so a call through a base reference still
// raises the most derived class, whose _Doraise the virtual call reaches. The copy
// of a message may allocate (a frozen message, or one at the sharing limit), so
// these classes cannot be nothrow copyable. Assigning an object to itself needs
// no test: the sharing assignment of a string to itself keeps its text.
#define ZUBCPRT_DEFINE_MESSAGE_ERROR(Name)                                                         \
    Name::Name(const string& message) : exception(ZUBCPRT_EMPTY_MESSAGE), _Message(message) {}     \
    Name::Name(const Name& other) : exception(other), _Message(other._Message) {}                  \
    Name::~Name() noexcept {}                                                                      \
    Name& Name::operator=(const Name& other) {                                                     \
        exception::operator=(other);                                                               \
        _Message = other._Message;                                                                 \
        return *this;                                                                              \
    }                                                                                              \
    const char* Name::what() const noexcept { return _Message.c_str(); }                           \
    void Name::_Doraise() const { throw *this; }

#define ZUBCPRT_DEFINE_DERIVED_ERROR(Name, Base)                                                   \
    Name::Name(const string& message) : Base(message) {}                                           \
    Name::Name(const Name& other) : Base(other) {}                                                 \
    Name::~Name() noexcept {}                                                                      \
    Name& Name::operator=(const Name& other) {                                                     \
        Base::operator=(other);                                                                    \
        return *this;                                                                              \
    }                                                                                              \
    void Name::_Doraise() const { throw *this; }

#define ZUBCPRT_DEFINE_TEXT_ERROR(Name)                                                            \
    Name::Name(const char* text) noexcept : exception(text) {}                                     \
    Name::Name(const Name& other) noexcept : exception(other) {}                                   \
    Name::~Name() noexcept {}                                                                      \
    Name& Name::operator=(const Name& other) noexcept {                                            \
        exception::operator=(other);                                                               \
        return *this;                                                                              \
    }                                                                                              \
    void Name::_Doraise() const { throw *this; }

// NOLINTBEGIN(cert-err60-cpp,cert-oop54-cpp)
ZUBCPRT_DEFINE_MESSAGE_ERROR(logic_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(domain_error, logic_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(length_error, logic_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(out_of_range, logic_error)
ZUBCPRT_DEFINE_MESSAGE_ERROR(runtime_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(range_error, runtime_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(overflow_error, runtime_error)
ZUBCPRT_DEFINE_DERIVED_ERROR(underflow_error, runtime_error)
ZUBCPRT_DEFINE_TEXT_ERROR(bad_alloc)
ZUBCPRT_DEFINE_TEXT_ERROR(bad_exception)
// NOLINTEND(cert-err60-cpp,cert-oop54-cpp)

#undef ZUBCPRT_DEFINE_MESSAGE_ERROR
#undef ZUBCPRT_DEFINE_DERIVED_ERROR
#undef ZUBCPRT_DEFINE_TEXT_ERROR

} // namespace ZUBCPRT_NAMESPACE
