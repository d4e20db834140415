// SPDX-License-Identifier: BSL-1.0
// The library's exception classes.
//
//     exception (the platform base)
//       logic_error      -> domain_error, length_error, out_of_range
//       runtime_error    -> range_error, overflow_error, underflow_error
//       bad_alloc
//       bad_exception
//
// Every class has the same three virtual slots: the destructor, `what`, and its
// own `_Doraise`, which raises a copy of the object as its own class, so a call
// through a base reference raises the most derived class. logic_error and
// runtime_error keep their message in a narrow string `_Message` that shares its
// storage with the string it was built from and with every copy; their base part
// holds "". bad_alloc and bad_exception keep their text in the base part.
#ifndef ZUBCPRT_EXCEPT_STDEXCEPT_H
#define ZUBCPRT_EXCEPT_STDEXCEPT_H

#include "../base/config.h"
#include "../platform/exception.h"
#include "../string/basic_string.h"

namespace ZUBCPRT_NAMESPACE {

// The texts the classes hand to their base part, exported as data. The platform
// compiler names a string literal itself, from its length and a checksum of its
// bytes, and its clients refer to the literal by that name: ZUBCPRT.dll exports
// the three literals themselves. Elsewhere they are arrays with names of their own.
#if defined(_WIN32)
#define ZUBCPRT_EMPTY_MESSAGE ""
#define ZUBCPRT_BAD_ALLOCATION_MESSAGE "bad allocation"
#define ZUBCPRT_BAD_EXCEPTION_MESSAGE "bad exception"
#else
ZUBCPRT_API extern const char _Empty_message[1];           // ""
ZUBCPRT_API extern const char _Bad_allocation_message[15]; // "bad allocation"
ZUBCPRT_API extern const char _Bad_exception_message[14];  // "bad exception"
#define ZUBCPRT_EMPTY_MESSAGE _Empty_message
#define ZUBCPRT_BAD_ALLOCATION_MESSAGE _Bad_allocation_message
#define ZUBCPRT_BAD_EXCEPTION_MESSAGE _Bad_exception_message
#endif

// A family base: the message lives in _Message, read back by what().
#define ZUBCPRT_MESSAGE_ERROR(Name)                                                                \
    class ZUBCPRT_API Name : public exception {                                                    \
    public:                                                                                        \
        explicit Name(const string& message);                                                      \
        Name(const Name& other);                                                                   \
        ~Name() noexcept override;                                                                 \
        Name& operator=(const Name& other);                                                        \
        const char* what() const noexcept override;                                                \
                                                                                                   \
    protected:                                                                                     \
        virtual void _Doraise() const;                                                             \
                                                                                                   \
    private:                                                                                       \
        string _Message;                                                                           \
    };

// A class below a family base: no data of its own, its own _Doraise.
#define ZUBCPRT_DERIVED_ERROR(Name, Base)                                                          \
    class ZUBCPRT_API Name : public Base {                                                         \
    public:                                                                                        \
        explicit Name(const string& message);                                                      \
        Name(const Name& other);                                                                   \
        ~Name() noexcept override;                                                                 \
        Name& operator=(const Name& other);                                                        \
                                                                                                   \
    protected:                                                                                     \
        void _Doraise() const override;                                                            \
    };

// A class whose text lives in the platform base.
#define ZUBCPRT_TEXT_ERROR(Name, Default)                                                          \
    class ZUBCPRT_API Name : public exception {                                                    \
    public:                                                                                        \
        Name(const char* text = Default) noexcept;                                                 \
        Name(const Name& other) noexcept;                                                          \
        ~Name() noexcept override;                                                                 \
        Name& operator=(const Name& other) noexcept;                                               \
                                                                                                   \
    protected:                                                                                     \
        virtual void _Doraise() const;                                                             \
    };

ZUBCPRT_MESSAGE_ERROR(logic_error)
ZUBCPRT_DERIVED_ERROR(domain_error, logic_error)
ZUBCPRT_DERIVED_ERROR(length_error, logic_error)
ZUBCPRT_DERIVED_ERROR(out_of_range, logic_error)
ZUBCPRT_MESSAGE_ERROR(runtime_error)
ZUBCPRT_DERIVED_ERROR(range_error, runtime_error)
ZUBCPRT_DERIVED_ERROR(overflow_error, runtime_error)
ZUBCPRT_DERIVED_ERROR(underflow_error, runtime_error)
ZUBCPRT_TEXT_ERROR(bad_alloc, ZUBCPRT_BAD_ALLOCATION_MESSAGE)
ZUBCPRT_TEXT_ERROR(bad_exception, ZUBCPRT_BAD_EXCEPTION_MESSAGE)

#undef ZUBCPRT_MESSAGE_ERROR
#undef ZUBCPRT_DERIVED_ERROR
#undef ZUBCPRT_TEXT_ERROR

} // namespace ZUBCPRT_NAMESPACE

#endif
