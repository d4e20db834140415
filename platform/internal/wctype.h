// SPDX-License-Identifier: BSL-1.0
// Classification of a 16-bit unit against a class mask, over the host C
// library's wide classification in the current locale.
#ifndef ZUBCPRT_PLATFORM_WCTYPE_H
#define ZUBCPRT_PLATFORM_WCTYPE_H

#include "../../base/config.h"

namespace ZUBCPRT_NAMESPACE::platform {

// The platform's class bits, as the Windows C runtime's iswctype takes them; the
// classification table uses the same (ctype/ctype.h checks it).
constexpr unsigned short class_upper = 0x0001;
constexpr unsigned short class_lower = 0x0002;
constexpr unsigned short class_digit = 0x0004;
constexpr unsigned short class_space = 0x0008;
constexpr unsigned short class_punct = 0x0010;
constexpr unsigned short class_control = 0x0020;
constexpr unsigned short class_blank = 0x0040;
constexpr unsigned short class_hex = 0x0080;
constexpr unsigned short class_alpha = 0x0100;

// The bits of mask whose class ch belongs to; 0 when none.
int iswctype(unsigned short ch, unsigned short mask) noexcept;

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
