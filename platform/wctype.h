// Classification of a 16-bit unit against a class mask, over the host C
// library's wide classification in the current locale.
#ifndef ZUBCPRT_PLATFORM_WCTYPE_H
#define ZUBCPRT_PLATFORM_WCTYPE_H

#include "../module/config.h"

namespace ZUBCPRT_NAMESPACE::platform {

// The bits of mask whose class ch belongs to; 0 when none. The platform's class
// bits are those of the classification table (ctype/ctype.h).
int iswctype(unsigned short ch, unsigned short mask) noexcept;

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
