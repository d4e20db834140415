// SPDX-License-Identifier: BSL-1.0
// The library's one copy of the string code: the character traits, both
// instantiations of the template, every member and the free operators.
#define ZUBCPRT_BUILDING_STRINGS
#include "basic_string.h"

#include "internal/access.tcc"
#include "internal/char_traits.tcc"
#include "internal/compare.tcc"
#include "internal/construct.tcc"
#include "internal/edit.tcc"
#include "internal/search.tcc"
#include "internal/storage.tcc"

namespace ZUBCPRT_NAMESPACE {

ZUBCPRT_STRING_CLASS_INSTANCE(template, char)
ZUBCPRT_STRING_CLASS_INSTANCE(template, unsigned short)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, char)
ZUBCPRT_STRING_OPERATOR_INSTANCE(template, unsigned short)

#if defined(_WIN32)
namespace detail {
// This compiler emits a constant initialised in its class only where its address
// is taken, even in an explicit instantiation; here it is, so that the module has
// both npos to export.
extern const unsigned int* const npos_addresses[] = {&string::npos, &wstring::npos};
} // namespace detail
#endif

} // namespace ZUBCPRT_NAMESPACE
