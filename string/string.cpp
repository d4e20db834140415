// The library's one copy of the string code: the character traits, both
// instantiations of the template, every member and the free operators.
#define ZUBCPRT_BUILDING_STRINGS
#include "basic_string.h"

// In this order: the later files use the traits and the storage helpers of the
// first two.
// clang-format off
#include "char_traits.tcc"
#include "storage.tcc"
#include "access.tcc"
#include "edit.tcc"
#include "construct.tcc"
#include "search.tcc"
#include "compare.tcc"
// clang-format on

namespace zub {

ZUBCPRT_STRING_CLASS_INSTANCE(template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(template, unsigned short)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, char)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, unsigned short)

} // namespace zub
