// SPDX-License-Identifier: BSL-1.0
// The base class of every exception of the library: a constructor from a text
// pointer that it keeps, copy and assignment, and exactly two virtual slots, the
// destructor and `what`, so that the classes derived from it put `_Doraise` in the
// third.
#ifndef ZUBCPRT_PLATFORM_EXCEPTION_H
#define ZUBCPRT_PLATFORM_EXCEPTION_H

#include "../base/config.h"

#if defined(_WIN32)

// The C runtime's own class (msvcrt.dll), in the global namespace where the C
// runtime has it, and in std beside the library's classes. An object holds its
// virtual table, the text, and whether it owns a copy of the text.
class __declspec(dllimport) exception {
public:
    exception(const char* const& text);
    exception(const exception& other);
    exception& operator=(const exception& other);
    virtual ~exception();
    virtual const char* what() const;

private:
    const char* text_;
    int owns_text_;
};

namespace std {
using ::exception; // where the C runtime's headers put it
} // namespace std

#else

// A stand-in for the C runtime's `exception`. Deriving from the host's
// std::exception lets host code that catches std::exception catch the library's
// exceptions as well. Header-only and never exported: each module has its own
// copy, matched by type name when catching.
#include <exception>

namespace ZUBCPRT_NAMESPACE {

class exception : public std::exception {
public:
    exception(const char* const& text) noexcept : text_(text) {}
    exception(const exception& other) noexcept : std::exception(other), text_(other.text_) {}
    exception& operator=(const exception& other) noexcept {
        text_ = other.text_;
        return *this;
    }
    ~exception() noexcept override {}
    // Never null: handlers of the host's std::exception print what() unchecked.
    const char* what() const noexcept override {
        return text_ != nullptr ? text_ : "unknown exception";
    }

private:
    const char* text_;
};

} // namespace ZUBCPRT_NAMESPACE

#endif
#endif
