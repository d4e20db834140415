// SPDX-License-Identifier: BSL-1.0
// Default-construction entries: each constructs, in the uninitialised memory at
// the given address, the object that the class's constructor builds when every
// argument takes its default. Loaders that place objects themselves call these.
//
// In ZUBCPRT.dll each entry is the class's default constructor closure, the
// member that the platform compiler emits and imports for a class whose default
// constructor has default arguments: __thiscall, the address in ECX, no result.
// Declared here under that decorated name, so that clients of this header call
// the same entry that the platform compiler's code calls by itself.
#ifndef ZUBCPRT_MODULE_CONSTRUCT_H
#define ZUBCPRT_MODULE_CONSTRUCT_H

#include "../base/config.h"
#include "../except/stdexcept.h"
#include "../string/basic_string.h"

#if defined(_WIN32)
#define ZUBCPRT_CLOSURE_CALL __thiscall
#define ZUBCPRT_CLOSURE(decorated) __asm__(decorated)
#else
#define ZUBCPRT_CLOSURE_CALL
#define ZUBCPRT_CLOSURE(decorated)
#endif

namespace ZUBCPRT_NAMESPACE {

// An empty string without storage.
ZUBCPRT_API void ZUBCPRT_CLOSURE_CALL _Default_construct(string* where)
    ZUBCPRT_CLOSURE("??_F?$basic_string@DU?$char_traits@D@std@@V?$allocator@D@2@@std@@QAEXXZ");
ZUBCPRT_API void ZUBCPRT_CLOSURE_CALL _Default_construct(wstring* where)
    ZUBCPRT_CLOSURE("??_F?$basic_string@GU?$char_traits@G@std@@V?$allocator@G@2@@std@@QAEXXZ");
// "bad allocation" and "bad exception".
ZUBCPRT_API void ZUBCPRT_CLOSURE_CALL _Default_construct(bad_alloc* where)
    ZUBCPRT_CLOSURE("??_Fbad_alloc@std@@QAEXXZ");
ZUBCPRT_API void ZUBCPRT_CLOSURE_CALL _Default_construct(bad_exception* where)
    ZUBCPRT_CLOSURE("??_Fbad_exception@std@@QAEXXZ");

} // namespace ZUBCPRT_NAMESPACE

#undef ZUBCPRT_CLOSURE

#endif
