// Classification of a 16-bit unit against a class mask, over the host C
// library's wide classification in the current locale.
#ifndef ZUBCPRT_PLATFORM_WCTYPE_H
#define ZUBCPRT_PLATFORM_WCTYPE_H

namespace zub::platform {

enum : unsigned short {
    _UPPER = 0x0001,
    _LOWER = 0x0002,
    _DIGIT = 0x0004,
    _SPACE = 0x0008,
    _PUNCT = 0x0010,
    _CONTROL = 0x0020,
    _BLANK = 0x0040, // the space character: a blank that is not a control character
    _HEX = 0x0080,
    _ALPHA = 0x0100,
};

// The bits of _Mask whose class _C belongs to; 0 when none.
int iswctype(unsigned short _C, unsigned short _Mask) noexcept;

} // namespace zub::platform

#endif
