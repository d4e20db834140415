// SPDX-License-Identifier: BSL-1.0
// The classification table and functions, under plain C names.
//
// _ctype holds 257 class masks: entry 0 for end-of-file (-1), entry 1 + c for the
// code c. _pctype and _pwctype point at entry 1, so they index from -1 to 255; a
// client may point _pctype at a table of its own, which isleadbyte then reads. The
// isw* functions ask the platform's classification, not the table, and return the
// bits of their mask that the character has.
//
// On Linux the library exports these sixteen names exactly as spelled, but only
// under the non-default version ZUBCPRT_1.0 (iswalpha@ZUBCPRT_1.0), so that a
// program's own references to the C library's iswalpha and its siblings never bind
// here, whatever the link order. A loader asks for them by version:
//
//     dlvsym(handle, "iswalpha", "ZUBCPRT_1.0")
//
// C++ clients use zub::iswalpha, zub::_pctype and so on, beside ::iswalpha. Each
// declaration below carries a private assembler name, which a .symver directive
// turns into a reference to the versioned symbol (and, in the one library file
// that defines it, into that symbol's definition).
//
// The Windows module exports them under their plain names, as C functions and
// data; C++ clients there write std::iswalpha, std::_pctype and so on.
#ifndef ZUBCPRT_CTYPE_CTYPE_H
#define ZUBCPRT_CTYPE_CTYPE_H

#include "../base/config.h"

#if defined(_WIN32)
#define ZUBCPRT_C_BEGIN extern "C" {
#define ZUBCPRT_C_END }
#define ZUBCPRT_C_NAME(name)
#define ZUBCPRT_BIND_C_NAME(name)
#else
#define ZUBCPRT_C_BEGIN
#define ZUBCPRT_C_END
// A declaration marked ZUBCPRT_C_NAME(name) has the private assembler name zub_name,
// which ZUBCPRT_BIND_C_NAME(name) binds to name@ZUBCPRT_1.0.
#define ZUBCPRT_C_NAME(name) __asm__("zub_" #name)
#define ZUBCPRT_BIND_C_NAME(name) __asm__(".symver zub_" #name ", " #name "@" ZUBCPRT_VERSION_NODE);
#endif

namespace ZUBCPRT_NAMESPACE {

// The class bits of the table entries and of the isw* masks.
enum : unsigned short {
    ctype_upper = 0x0001,    // upper-case letter
    ctype_lower = 0x0002,    // lower-case letter
    ctype_digit = 0x0004,    // decimal digit
    ctype_space = 0x0008,    // white space
    ctype_punct = 0x0010,    // punctuation
    ctype_control = 0x0020,  // control character
    ctype_blank = 0x0040,    // the space character (not the tab)
    ctype_hex = 0x0080,      // hexadecimal digit
    ctype_alpha = 0x0100,    // alphabetic: in masks only, no table entry has it
    ctype_leadbyte = 0x8000, // lead byte of a multibyte character: no table entry has it
};

ZUBCPRT_C_BEGIN

// The table; ordinary writable data, which the library itself never changes.
ZUBCPRT_API extern unsigned short _ctype[257] ZUBCPRT_C_NAME(_ctype);
// Both &_ctype[1] as loaded.
ZUBCPRT_API extern const unsigned short* _pctype ZUBCPRT_C_NAME(_pctype);
ZUBCPRT_API extern const unsigned short* _pwctype ZUBCPRT_C_NAME(_pwctype);

// The lead-byte bit (0x8000 or 0) of _pctype[ch & 0xFF]: always 0 with the table as
// loaded.
ZUBCPRT_API int isleadbyte(int ch) noexcept ZUBCPRT_C_NAME(isleadbyte);
// 1 below 0x80, else 0.
ZUBCPRT_API int iswascii(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswascii);

// The wide tests: each returns the classes of ch, as the platform gives them,
// that lie in its mask; 0 when none. The masks:
//
//     iswalpha   alpha upper lower           iswpunct   punct
//     iswupper   upper                       iswalnum   alpha upper lower digit
//     iswlower   lower                       iswprint   alpha upper lower digit punct blank
//     iswdigit   digit                       iswgraph   alpha upper lower digit punct
//     iswxdigit  hex                         iswcntrl   control
//     iswspace   space
//
// So the space is printable but not graphic.
ZUBCPRT_API int iswalpha(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswalpha);
ZUBCPRT_API int iswupper(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswupper);
ZUBCPRT_API int iswlower(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswlower);
ZUBCPRT_API int iswdigit(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswdigit);
ZUBCPRT_API int iswxdigit(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswxdigit);
ZUBCPRT_API int iswspace(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswspace);
ZUBCPRT_API int iswpunct(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswpunct);
ZUBCPRT_API int iswalnum(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswalnum);
ZUBCPRT_API int iswprint(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswprint);
ZUBCPRT_API int iswgraph(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswgraph);
ZUBCPRT_API int iswcntrl(unsigned short ch) noexcept ZUBCPRT_C_NAME(iswcntrl);

ZUBCPRT_C_END

} // namespace ZUBCPRT_NAMESPACE

ZUBCPRT_BIND_C_NAME(_ctype)
ZUBCPRT_BIND_C_NAME(_pctype)
ZUBCPRT_BIND_C_NAME(_pwctype)
ZUBCPRT_BIND_C_NAME(isleadbyte)
ZUBCPRT_BIND_C_NAME(iswascii)
ZUBCPRT_BIND_C_NAME(iswalpha)
ZUBCPRT_BIND_C_NAME(iswupper)
ZUBCPRT_BIND_C_NAME(iswlower)
ZUBCPRT_BIND_C_NAME(iswdigit)
ZUBCPRT_BIND_C_NAME(iswxdigit)
ZUBCPRT_BIND_C_NAME(iswspace)
ZUBCPRT_BIND_C_NAME(iswpunct)
ZUBCPRT_BIND_C_NAME(iswalnum)
ZUBCPRT_BIND_C_NAME(iswprint)
ZUBCPRT_BIND_C_NAME(iswgraph)
ZUBCPRT_BIND_C_NAME(iswcntrl)

#undef ZUBCPRT_C_BEGIN
#undef ZUBCPRT_C_END
#undef ZUBCPRT_C_NAME
#undef ZUBCPRT_BIND_C_NAME

#endif
