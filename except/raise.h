// SPDX-License-Identifier: BSL-1.0
// The two raising functions through which every string operation fails.
#ifndef ZUBCPRT_EXCEPT_RAISE_H
#define ZUBCPRT_EXCEPT_RAISE_H

#include "../base/config.h"

namespace ZUBCPRT_NAMESPACE {

// Raises length_error with "string too long".
[[noreturn]] ZUBCPRT_API void _Xlen();
// Raises out_of_range with "invalid string position".
[[noreturn]] ZUBCPRT_API void _Xran();

} // namespace ZUBCPRT_NAMESPACE

#endif
