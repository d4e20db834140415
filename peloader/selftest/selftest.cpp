// SPDX-License-Identifier: BSL-1.0
#define SELFTEST_BUILDING_DLL
#include "selftest.h"

// What typeid refers to; support.cpp defines it.
class type_info {
public:
    virtual ~type_info();
};

int selftest_value = 7;
int selftest_attached = 0;
int selftest_thread_notifications = 0;
int selftest_live_errors = 0;
int selftest_error_copies = 0;
int selftest_unwound = 0;

namespace {

int twice(int v) { return 2 * v; }
int negate(int v) { return -v; }

const char* const names[] = {"alpha", "beta", "gamma"};
int (*const operations[])(int) = {twice, negate};
const char readonly_text[] = "constant";

// Counts its destruction, so a test sees which frames were unwound.
struct frame_guard {
    ~frame_guard() { ++selftest_unwound; }
};

void descend(const char* what, int depth, int code) {
    frame_guard g;
    if (depth <= 1)
        throw derived_error(what, code);
    descend(what, depth - 1, code);
}

// Its base's destructor asks for the sides after the derived part is gone.
class vanishing : public shape {
public:
    int sides() const override { return 0; }
};

// The platform's description of a thrown object, declared from its ABI, for
// an error the compiler would not describe this way.
struct base_offsets {
    int member, vbtable, vbtable_entry;
};
struct catchable_type {
    unsigned int properties;
    const void* type;
    base_offsets offsets;
    unsigned int size;
    const void* copy_function;
};
struct catchable_type_array {
    int count;
    const catchable_type* types[1];
};
struct throw_info {
    unsigned int attributes;
    const void* destructor;
    const void* forward_compat;
    const catchable_type_array* catchable_types;
};
const unsigned int by_reference_only = 2;

const catchable_type reference_only_type = {by_reference_only,
                                            &typeid(reference_only_error),
                                            {0, -1, 0},
                                            sizeof(reference_only_error),
                                            nullptr};
const catchable_type_array reference_only_types = {1, {&reference_only_type}};
const throw_info reference_only_info = {0, nullptr, nullptr, &reference_only_types};

} // namespace

extern "C" __declspec(noreturn) void __stdcall _CxxThrowException(void* object,
                                                                  const throw_info* info);

extern "C" {

const char* selftest_name(unsigned int i) { return names[i]; }
int selftest_apply(unsigned int operation, int value) { return operations[operation](value); }
const unsigned char* selftest_image_base() { return __ImageBase; }
int selftest_bump_value() { return ++selftest_value; }

const char* selftest_readonly_text() { return readonly_text; }
}

void selftest_raise(const char* what, int depth) { descend(what, depth, depth); }
void selftest_raise_offset(const char* what) { throw offset_error(what); }
void selftest_raise_int(int value) { throw value; }
void selftest_raise_bad_alloc() { throw std::bad_alloc(); }
void selftest_raise_reference_only(reference_only_error* error) {
    _CxxThrowException(error, &reference_only_info);
}
int* selftest_make_numbers(unsigned int n) { return new int[n]; }
void selftest_free_numbers(int* numbers) { delete[] numbers; }

void selftest_call_pure_virtual() {
    vanishing v;
    (void)v;
}

counter::counter(int start) : value_(start) {}
counter::~counter() {}
void counter::add(int n) { value_ += n; }
int counter::value() const { return value_; }
int counter::step() const { return 1; }
void counter::advance() { value_ += step(); }

shape::shape() {}
shape::~shape() { count_sides(); }
int shape::count_sides() const { return sides(); }

selftest_error::selftest_error(const char* what) : exception(what) { ++selftest_live_errors; }
selftest_error::selftest_error(const selftest_error& other) : exception(other), code(other.code) {
    ++selftest_live_errors;
    ++selftest_error_copies;
}
selftest_error::~selftest_error() { --selftest_live_errors; }

derived_error::derived_error(const char* what, int error_code) : selftest_error(what) {
    code = error_code;
}

tagged::~tagged() {}
offset_error::offset_error(const char* what) : exception(what) {}

locked_total::locked_total() : total_(0) { InitializeCriticalSection(&section_); }
locked_total::~locked_total() { DeleteCriticalSection(&section_); }
void locked_total::add(int n) {
    EnterCriticalSection(&section_);
    // Read, yield, write: without the lock another thread's add would be lost.
    int seen = total_;
    Sleep(0);
    total_ = seen + n;
    LeaveCriticalSection(&section_);
}
int locked_total::value() const { return total_; }
CRITICAL_SECTION* locked_total::section() { return &section_; }

namespace std {
bad_alloc::bad_alloc() : exception("bad allocation") {}
bad_alloc::bad_alloc(const bad_alloc& other) : exception(other) {}
bad_alloc::~bad_alloc() {}
} // namespace std

// A library that never throws out of its entry point and has no use for
// thread notifications.
extern "C" int __stdcall DllMain(void* module, unsigned int reason, void*) {
    if (reason == 1) {
        selftest_attached = 1;
        DisableThreadLibraryCalls(module);
    } else if (reason == 0) {
        selftest_attached = 0;
    } else {
        ++selftest_thread_notifications;
    }
    return 1;
}

// Without a runtime to report it, terminate stops on the spot; the loader
// reports the illegal instruction against the running case.
extern "C" void __std_terminate() { __builtin_trap(); }
