// The default-construction entries.
#include "construct.h"

#include <new>

namespace zub {

void _Default_construct(string* _Where) { ::new (static_cast<void*>(_Where)) string(); }

void _Default_construct(wstring* _Where) { ::new (static_cast<void*>(_Where)) wstring(); }

void _Default_construct(bad_alloc* _Where) { ::new (static_cast<void*>(_Where)) bad_alloc(); }

void _Default_construct(bad_exception* _Where) {
    ::new (static_cast<void*>(_Where)) bad_exception();
}

} // namespace zub
