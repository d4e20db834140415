// SPDX-License-Identifier: BSL-1.0
// The classification table. Alone in its file: the pointers' initialisers elsewhere
// must name the exported, interposable _ctype (a client's copy of the table, if it
// has one), which a reference from this file could bypass.
#include "ctype.h"

namespace ZUBCPRT_NAMESPACE {
namespace {

// clang-format off
constexpr unsigned short
    N = 0,                              // no class: end-of-file, and every code above 0x7F
    C = ctype_control,
    S = ctype_space | ctype_control,    // tab to carriage return: no blank bit
    B = ctype_space | ctype_blank,      // the space alone
    P = ctype_punct,
    D = ctype_digit | ctype_hex,
    X = ctype_upper | ctype_hex,        // letters carry their case bit, never the alpha bit
    U = ctype_upper,
    Y = ctype_lower | ctype_hex,
    L = ctype_lower;

} // namespace

constinit unsigned short _ctype[257] = {
    N,                                              // -1
    C, C, C, C, C, C, C, C, C, S, S, S, S, S, C, C,  // 0x00
    C, C, C, C, C, C, C, C, C, C, C, C, C, C, C, C,  // 0x10
    B, P, P, P, P, P, P, P, P, P, P, P, P, P, P, P,  // 0x20
    D, D, D, D, D, D, D, D, D, D, P, P, P, P, P, P,  // 0x30
    P, X, X, X, X, X, X, U, U, U, U, U, U, U, U, U,  // 0x40
    U, U, U, U, U, U, U, U, U, U, U, P, P, P, P, P,  // 0x50
    P, Y, Y, Y, Y, Y, Y, L, L, L, L, L, L, L, L, L,  // 0x60
    L, L, L, L, L, L, L, L, L, L, L, P, P, P, P, C,  // 0x70
    // 0x80 to 0xFF: N
};
// clang-format on

} // namespace ZUBCPRT_NAMESPACE
