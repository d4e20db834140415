// SPDX-License-Identifier: BSL-1.0
// What an operation raised, in words that the library's exceptions and the host's
// share, so that a test can hold the library's string against the host's.
#ifndef ZUBCPRT_TESTS_SUPPORT_RAISED_H
#define ZUBCPRT_TESTS_SUPPORT_RAISED_H

#include <stdexcept>
#include <utility>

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

// Runs f and says what left it: out_of_range and length_error of the library or
// of the host by their kind, anything else as other.
template <class F>
Raised raised_by(F&& f) {
    try {
        std::forward<F>(f)();
    } catch (const zub::out_of_range&) {
        return Raised::out_of_range;
    } catch (const std::out_of_range&) {
        return Raised::out_of_range;
    } catch (const zub::length_error&) {
        return Raised::length_error;
    } catch (const std::length_error&) {
        return Raised::length_error;
    } catch (...) {
        return Raised::other;
    }
    return Raised::nothing;
}

} // namespace probe

#endif
