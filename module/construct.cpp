// SPDX-License-Identifier: BSL-1.0
// The default-construction entries.
#include "construct.h"

#include "../platform/internal/runtime.h"

namespace ZUBCPRT_NAMESPACE {

// The cast to void* and the global ::new select plain placement, which allocates nothing; a live
// string already at this address would be overwritten without its destructor running.
void ZUBCPRT_CLOSURE_CALL _Default_construct(string* where) {
    ::new (static_cast<void*>(where)) string();
}

void ZUBCPRT_CLOSURE_CALL _Default_construct(wstring* where) {
    ::new (static_cast<void*>(where)) wstring();
}

// The constructor's default argument supplies the text, and being noexcept it lets no exception
// out to the caller.
void ZUBCPRT_CLOSURE_CALL _Default_construct(bad_alloc* where) {
    ::new (static_cast<void*>(where)) bad_alloc();
}

void ZUBCPRT_CLOSURE_CALL _Default_construct(bad_exception* where) {
    ::new (static_cast<void*>(where)) bad_exception();
}

} // namespace ZUBCPRT_NAMESPACE
