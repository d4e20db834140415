// Default-construction entries: each constructs, in the uninitialised memory at
// the given address, the object that the class's constructor builds when every
// argument takes its default. Loaders that place objects themselves call these.
#ifndef ZUBCPRT_MODULE_CONSTRUCT_H
#define ZUBCPRT_MODULE_CONSTRUCT_H

#include "../except/stdexcept.h"
#include "../string/basic_string.h"
#include "config.h"

namespace ZUBCPRT_NAMESPACE {

// An empty string without storage.
ZUBCPRT_API void _Default_construct(string* where);
ZUBCPRT_API void _Default_construct(wstring* where);
// "bad allocation" and "bad exception".
ZUBCPRT_API void _Default_construct(bad_alloc* where);
ZUBCPRT_API void _Default_construct(bad_exception* where);

} // namespace ZUBCPRT_NAMESPACE

#endif
