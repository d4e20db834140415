// SPDX-License-Identifier: BSL-1.0
// What the cases of the module's test module share: the library's interface as
// a client sees it, the loader's services, the C runtime and the system, and
// readers of a string's fields and share count.
#ifndef ZUBCPRT_TESTS_WINDOWS_TESTS_H
#define ZUBCPRT_TESTS_WINDOWS_TESTS_H

#include <pel.h>
#include <pel_windows.h>
#include <zubcprt.h>

// Checks in a table of rows: the message names the row. Not for threads.
const char* row_text(unsigned int row, const char* text);
#define ROW_CHECK(row, condition)                                                                  \
    pel_check((condition) ? 1 : 0, row_text(row, #condition), __FILE__, __LINE__)
#define ROW_EQUAL(row, actual, expected)                                                           \
    pel_check_equal((unsigned int)(actual), (unsigned int)(expected),                              \
                    row_text(row, #actual " == " #expected), __FILE__, __LINE__)

// The raiser the loader calls when it makes an allocation fail, registered at
// process attach: it raises the library's bad_alloc.
void raise_bad_alloc();

// Where a type's rows are numbered from: the wide string's from 1000.
template <class S>
unsigned int first_row() {
    return sizeof(typename S::value_type) == 1 ? 0 : 1000;
}

// Where threads wait for each other, so that they start their work together.
struct start_line {
    long volatile waiting;
    void arrive(long threads) {
        InterlockedIncrement(&waiting);
        while (waiting < threads)
            Sleep(0);
    }
};

// The virtual table an object of a polymorphic class points to.
inline const void* vptr_of(const void* object) { return *static_cast<const void* const*>(object); }

// Runs start(parameter) on each of count new threads and waits for them all.
void run_threads(thread_start start, void* parameter, unsigned int count);

// The string's fields as the library laid them out, read from the object's bytes.
template <class S>
struct fields {
    unsigned char alloc;
    const typename S::value_type* text;
    unsigned int length;
    unsigned int reserved;
};

template <class S>
fields<S> fields_of(const S& s) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&s);
    fields<S> f;
    f.alloc = bytes[0];
    __builtin_memcpy(&f.text, bytes + 4, 4);
    __builtin_memcpy(&f.length, bytes + 8, 4);
    __builtin_memcpy(&f.reserved, bytes + 12, 4);
    return f;
}

// The byte before the first unit; only for a string with storage.
template <class S>
unsigned int share_count(const S& s) {
    return reinterpret_cast<const unsigned char*>(fields_of(s).text)[-1];
}

// A string of the given type holding the ASCII text: the same text in both unit
// types, so one case body serves both.
template <class S>
S make(const char* ascii, unsigned int n) {
    typename S::value_type units[300];
    for (unsigned int i = 0; i < n; ++i)
        units[i] = static_cast<typename S::value_type>(static_cast<unsigned char>(ascii[i]));
    return S(units, n);
}
template <class S>
S make(const char* ascii) {
    return make<S>(ascii, __builtin_strlen(ascii));
}

// Whether s holds exactly the ASCII text, and its terminator after it.
template <class S>
bool holds(const S& s, const char* ascii) {
    const unsigned int n = __builtin_strlen(ascii);
    if (s.size() != n)
        return false;
    const typename S::value_type* units = s.c_str();
    for (unsigned int i = 0; i < n; ++i)
        if (units[i] != static_cast<unsigned char>(ascii[i]))
            return false;
    return units[n] == 0;
}

#endif
