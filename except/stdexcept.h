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
//
// The eight classes with a message also take it as a text of another library
// that converts to the narrow string (zubcprt/std.h: a std::string or
// std::string_view), through that conversion: inline, a template, not exported.
// bad_alloc and bad_exception keep a pointer to their text, which a temporary
// string would leave dangling, so they take none.
#ifndef ZUBCPRT_EXCEPT_STDEXCEPT_H
#define ZUBCPRT_EXCEPT_STDEXCEPT_H

#include "../base/config.h"
#include "../platform/exception.h"
#include "../string/basic_string.h"

namespace ZUBCPRT_NAMESPACE {

// The message as a text that converts to the narrow string (text_traits).
#define ZUBCPRT_MESSAGE_FROM_TEXT(Name)                                                            \
    template <class Text,                                                                          \
              class =                                                                              \
                  typename detail::enable_if<detail::text_traits<Text, char>::from_text>::type>    \
    explicit Name(const Text& message) : Name(string(message)) {}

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
class ZUBCPRT_API logic_error : public exception {
public:
    explicit logic_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(logic_error)
    logic_error(const logic_error& other);
    ~logic_error() noexcept override;
    logic_error& operator=(const logic_error& other);
    const char* what() const noexcept override;

protected:
    virtual void _Doraise() const;

private:
    string _Message;
};

// Below a family base: no data of its own, its own _Doraise.
class ZUBCPRT_API domain_error : public logic_error {
public:
    explicit domain_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(domain_error)
    domain_error(const domain_error& other);
    ~domain_error() noexcept override;
    domain_error& operator=(const domain_error& other);

protected:
    void _Doraise() const override;
};

class ZUBCPRT_API length_error : public logic_error {
public:
    explicit length_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(length_error)
    length_error(const length_error& other);
    ~length_error() noexcept override;
    length_error& operator=(const length_error& other);

protected:
    void _Doraise() const override;
};

class ZUBCPRT_API out_of_range : public logic_error {
public:
    explicit out_of_range(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(out_of_range)
    out_of_range(const out_of_range& other);
    ~out_of_range() noexcept override;
    out_of_range& operator=(const out_of_range& other);

protected:
    void _Doraise() const override;
};

// The other family base and the classes below it, as logic_error's.
class ZUBCPRT_API runtime_error : public exception {
public:
    explicit runtime_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(runtime_error)
    runtime_error(const runtime_error& other);
    ~runtime_error() noexcept override;
    runtime_error& operator=(const runtime_error& other);
    const char* what() const noexcept override;

protected:
    virtual void _Doraise() const;

private:
    string _Message;
};

class ZUBCPRT_API range_error : public runtime_error {
public:
    explicit range_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(range_error)
    range_error(const range_error& other);
    ~range_error() noexcept override;
    range_error& operator=(const range_error& other);

protected:
    void _Doraise() const override;
};

class ZUBCPRT_API overflow_error : public runtime_error {
public:
    explicit overflow_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(overflow_error)
    overflow_error(const overflow_error& other);
    ~overflow_error() noexcept override;
    overflow_error& operator=(const overflow_error& other);

protected:
    void _Doraise() const override;
};

class ZUBCPRT_API underflow_error : public runtime_error {
public:
    explicit underflow_error(const string& message);
    ZUBCPRT_MESSAGE_FROM_TEXT(underflow_error)
    underflow_error(const underflow_error& other);
    ~underflow_error() noexcept override;
    underflow_error& operator=(const underflow_error& other);

protected:
    void _Doraise() const override;
};

// The text lives in the platform base.
class ZUBCPRT_API bad_alloc : public exception {
public:
    bad_alloc(const char* text = ZUBCPRT_BAD_ALLOCATION_MESSAGE) noexcept;
    bad_alloc(const bad_alloc& other) noexcept;
    ~bad_alloc() noexcept override;
    bad_alloc& operator=(const bad_alloc& other) noexcept;

protected:
    virtual void _Doraise() const;
};

class ZUBCPRT_API bad_exception : public exception {
public:
    bad_exception(const char* text = ZUBCPRT_BAD_EXCEPTION_MESSAGE) noexcept;
    bad_exception(const bad_exception& other) noexcept;
    ~bad_exception() noexcept override;
    bad_exception& operator=(const bad_exception& other) noexcept;

protected:
    virtual void _Doraise() const;
};

#undef ZUBCPRT_MESSAGE_FROM_TEXT

} // namespace ZUBCPRT_NAMESPACE

#endif
