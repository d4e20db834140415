// The base class of every exception of the library.
//
// It stands in for the C runtime's `exception`: a constructor from a text pointer
// that it keeps, copy and assignment, and exactly two virtual slots, the destructor
// and `what`, so that the classes derived from it put `_Doraise` in the third.
// Deriving from the host's std::exception lets host code that catches
// std::exception catch the library's exceptions as well. Header-only and never
// exported: each module has its own copy, matched by type name when catching.
#ifndef ZUBCPRT_PLATFORM_EXCEPTION_H
#define ZUBCPRT_PLATFORM_EXCEPTION_H

#include <exception>

namespace zub {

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

} // namespace zub

#endif
