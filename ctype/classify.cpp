// SPDX-License-Identifier: BSL-1.0
// The classification functions. isleadbyte reads _pctype through the exported
// symbol, defined in another file, so that it follows a client that has pointed
// its copy of _pctype elsewhere.
#include "../platform/internal/wctype.h"
#include "ctype.h"

namespace ZUBCPRT_NAMESPACE {

int isleadbyte(int ch) noexcept { return _pctype[ch & 0xFF] & ctype_leadbyte; }

int iswascii(unsigned short ch) noexcept { return ch < 0x80 ? 1 : 0; }

// Each test hands the platform its mask and returns the platform's answer
// unchanged: the platform's class bits are the table's.
using platform::iswctype;
static_assert(ctype_upper == platform::class_upper && ctype_lower == platform::class_lower &&
                  ctype_digit == platform::class_digit && ctype_space == platform::class_space &&
                  ctype_punct == platform::class_punct &&
                  ctype_control == platform::class_control &&
                  ctype_blank == platform::class_blank && ctype_hex == platform::class_hex &&
                  ctype_alpha == platform::class_alpha,
              "the table's class bits are the platform's");

int iswalpha(unsigned short ch) noexcept {
    return iswctype(ch, ctype_alpha | ctype_upper | ctype_lower);
}
int iswupper(unsigned short ch) noexcept { return iswctype(ch, ctype_upper); }
int iswlower(unsigned short ch) noexcept { return iswctype(ch, ctype_lower); }
int iswdigit(unsigned short ch) noexcept { return iswctype(ch, ctype_digit); }
int iswxdigit(unsigned short ch) noexcept { return iswctype(ch, ctype_hex); }
int iswspace(unsigned short ch) noexcept { return iswctype(ch, ctype_space); }
int iswpunct(unsigned short ch) noexcept { return iswctype(ch, ctype_punct); }
int iswalnum(unsigned short ch) noexcept {
    return iswctype(ch, ctype_alpha | ctype_upper | ctype_lower | ctype_digit);
}
int iswprint(unsigned short ch) noexcept {
    return iswctype(ch, ctype_alpha | ctype_blank | ctype_punct | ctype_digit | ctype_lower |
                            ctype_upper);
}
int iswgraph(unsigned short ch) noexcept {
    return iswctype(ch, ctype_alpha | ctype_punct | ctype_digit | ctype_lower | ctype_upper);
}
int iswcntrl(unsigned short ch) noexcept { return iswctype(ch, ctype_control); }

} // namespace ZUBCPRT_NAMESPACE
