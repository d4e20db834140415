// The classification table. Alone in its file: the pointers' initialisers elsewhere
// must name the exported, interposable _ctype (a client's copy of the table, if it
// has one), which a reference from this file could bypass.
#include "ctype.h"

namespace zub {
namespace {

// clang-format off
constexpr unsigned short
    N = 0,                  // no class: end-of-file, and every code above 0x7F
    C = _CONTROL,
    S = _SPACE | _CONTROL,  // tab to carriage return: no blank bit
    B = _SPACE | _BLANK,    // the space alone
    P = _PUNCT,
    D = _DIGIT | _HEX,
    X = _UPPER | _HEX, U = _UPPER,  // letters carry their case bit, never the alpha bit
    Y = _LOWER | _HEX, L = _LOWER;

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

} // namespace zub
