// SPDX-License-Identifier: BSL-1.0
#include "../internal/wctype.h"

namespace ZUBCPRT_NAMESPACE::platform {

namespace msvcrt {
// The C runtime's masks are the classification table's bits.
extern "C" __declspec(dllimport) int __cdecl iswctype(unsigned short ch, unsigned short mask);
} // namespace msvcrt

int iswctype(unsigned short ch, unsigned short mask) noexcept { return msvcrt::iswctype(ch, mask); }

} // namespace ZUBCPRT_NAMESPACE::platform
