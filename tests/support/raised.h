// What a call raised, in the kinds the string tests tell apart: the library's two
// string failures (or the host's of the same names), anything else, or nothing.
#ifndef ZUBCPRT_TESTS_SUPPORT_RAISED_H
#define ZUBCPRT_TESTS_SUPPORT_RAISED_H

#include <stdexcept>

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
        return "another exception";
    }
    return "?";
}

template <class F>
Raised raised_by(F&& f) {
    try {
        f();
    } catch (const zub::out_of_range&) {
        return Raised::out_of_range;
    } catch (const zub::length_error&) {
        return Raised::length_error;
    } catch (const std::out_of_range&) {
        return Raised::out_of_range;
    } catch (const std::length_error&) {
        return Raised::length_error;
    } catch (...) {
        return Raised::other;
    }
    return Raised::nothing;
}

} // namespace probe

#endif
