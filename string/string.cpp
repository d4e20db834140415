// The library's one copy of the string code: the character traits, both
// instantiations of the template, every member and the free operators.
#define ZUBCPRT_BUILDING_STRINGS
#include "basic_string.h"

#include "access.tcc"
#include "char_traits.tcc"
#include "compare.tcc"
#include "construct.tcc"
#include "edit.tcc"
#include "search.tcc"
#include "storage.tcc"

namespace zub {

ZUBCPRT_STRING_CLASS_INSTANCE(template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(template, unsigned short)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, char)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, unsigned short)

} // namespace zub
