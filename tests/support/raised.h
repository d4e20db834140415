// What an operation raised, told apart by the classes the strings raise: for
// tables whose rows expect one of them, or nothing.
#ifndef ZUBCPRT_TESTS_SUPPORT_RAISED_H
#define ZUBCPRT_TESTS_SUPPORT_RAISED_H

#include "zubcprt.h"

namespace probe {

enum class Raised { nothing, out_of_range, length_error, other };

inline const char* name(Raised r) {
    switch (r) {
    case Raised::nothing:
        return "nothing";
    case Raised::out_of_range:
        return "out_of_range";
    case Raised::length_error:
        return "length_error";
    case Raised::other:
        return "other";
    }
    return "?";
}

// Runs f and reports what left it.
template <class F>
Raised raised_by(F&& f) {
    try {
        f();
    } catch (const zub::out_of_range&) {
        return Raised::out_of_range;
    } catch (const zub::length_error&) {
        return Raised::length_error;
    } catch (...) {
        return Raised::other;
    }
    return Raised::nothing;
}

} // namespace probe

#endif
