// The library's one copy of the string code: both instantiations of the
// template, every member and, once defined, the free operators.
#define ZUBCPRT_BUILDING_STRINGS
#include "basic_string.h"

#include "storage.tcc"
#include "access.tcc"
#include "edit.tcc"
#include "construct.tcc"
#include "search.tcc"
#include "compare.tcc"

namespace zub {

ZUBCPRT_STRING_CLASS_INSTANCE(template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(template, unsigned short)

} // namespace zub
