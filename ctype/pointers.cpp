// SPDX-License-Identifier: BSL-1.0
// _pctype and _pwctype. They start at &_ctype[1] through the exported symbol, so in
// a program that holds its own copy of the table (a copy relocation) they point
// into that copy, the one the program reads and writes as _ctype.
#include "ctype.h"

namespace ZUBCPRT_NAMESPACE {

constinit const unsigned short* _pctype = &_ctype[1];
constinit const unsigned short* _pwctype = &_ctype[1];

} // namespace ZUBCPRT_NAMESPACE
