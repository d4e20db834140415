// SPDX-License-Identifier: BSL-1.0
// The interface of selftest.dll, a small module built like the library: it
// imports only the C runtime and the system, and exports classes, functions
// and data for the test module to use across the module boundary.
#ifndef SELFTEST_SELFTEST_H
#define SELFTEST_SELFTEST_H

#include "../include/pel_windows.h"

#ifdef SELFTEST_BUILDING_DLL
#define SELFTEST_API __declspec(dllexport)
#else
#define SELFTEST_API __declspec(dllimport)
#endif

extern "C" {
SELFTEST_API extern int selftest_value;
SELFTEST_API extern int selftest_attached; // 1 from process attach to process detach
SELFTEST_API extern int selftest_thread_notifications;
SELFTEST_API extern int selftest_live_errors; // selftest_error objects alive
SELFTEST_API extern int selftest_error_copies;
SELFTEST_API extern int selftest_unwound; // frame_guard objects destroyed

// Relocated tables: pointers in read-only data, fixed up at load.
SELFTEST_API const char* selftest_name(unsigned int i);
SELFTEST_API int selftest_apply(unsigned int operation, int value);
SELFTEST_API const unsigned char* selftest_image_base();
SELFTEST_API int selftest_bump_value(); // ++selftest_value, seen from inside
SELFTEST_API const char* selftest_readonly_text();
}

// The C runtime's base exception: { vptr, what, do_free }.
class __declspec(dllimport) exception {
public:
    exception(const char* const& what);
    exception(const exception& other);
    exception& operator=(const exception& other);
    virtual ~exception();
    virtual const char* what() const;

private:
    const char* what_;
    int do_free_;
};

// What may raise has C++ linkage: with /EHsc a C function is taken not to.

// Descends `depth` frames, each holding a frame_guard, then raises
// derived_error(what, depth).
SELFTEST_API void selftest_raise(const char* what, int depth);
SELFTEST_API void selftest_raise_offset(const char* what);
SELFTEST_API void selftest_raise_int(int value);
SELFTEST_API void selftest_raise_bad_alloc(); // a bad_alloc raiser for operator new
SELFTEST_API int* selftest_make_numbers(unsigned int n);
SELFTEST_API void selftest_free_numbers(int* numbers);

class SELFTEST_API counter {
public:
    explicit counter(int start);
    virtual ~counter();
    void add(int n);
    int value() const;
    virtual int step() const;
    // value += step(), through the virtual slot: an override in another module runs.
    void advance();

private:
    int value_;
};

// An interface whose pure slot is the C runtime's _purecall.
class SELFTEST_API shape {
public:
    shape();
    virtual ~shape();
    virtual int sides() const = 0;
    int count_sides() const;
};
// Calls a pure virtual while its base part is being destroyed.
SELFTEST_API void selftest_call_pure_virtual();

class SELFTEST_API selftest_error : public exception {
public:
    explicit selftest_error(const char* what);
    selftest_error(const selftest_error& other);
    ~selftest_error() override;
    int code = 0;
};

class SELFTEST_API derived_error : public selftest_error {
public:
    derived_error(const char* what, int code);
};

// An error whose exception part does not start the object.
class SELFTEST_API tagged {
public:
    virtual ~tagged();
    int tag = 0x7A6;
};
class SELFTEST_API offset_error : public tagged, public exception {
public:
    explicit offset_error(const char* what);
};

// An error whose throw information lets only references catch it (the flag
// "by reference only" on its catchable type, which clang-cl itself never sets).
struct reference_only_error {
    int code;
};
// Raises *error itself, with that throw information.
SELFTEST_API void selftest_raise_reference_only(reference_only_error* error);

class SELFTEST_API locked_total {
public:
    locked_total();
    ~locked_total();
    void add(int n);
    int value() const;
    CRITICAL_SECTION* section();

private:
    CRITICAL_SECTION section_;
    int total_;
};

namespace std {
class SELFTEST_API bad_alloc : public exception {
public:
    bad_alloc();
    bad_alloc(const bad_alloc& other);
    ~bad_alloc() override;
};
} // namespace std

#endif
