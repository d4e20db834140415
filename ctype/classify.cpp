// The classification functions. isleadbyte reads _pctype through the exported
// symbol, defined in another file, so that it follows a client that has pointed
// its copy of _pctype elsewhere.
#include "../platform/wctype.h"
#include "ctype.h"

namespace zub {

int isleadbyte(int _C) noexcept { return _pctype[_C & 0xFF] & _LEADBYTE; }

int iswascii(unsigned short _C) noexcept { return _C < 0x80 ? 1 : 0; }

// Each test hands the platform its mask (the platform's class bits are the
// table's) and returns the platform's answer unchanged.
using platform::iswctype;

int iswalpha(unsigned short _C) noexcept { return iswctype(_C, _ALPHA | _UPPER | _LOWER); }
int iswupper(unsigned short _C) noexcept { return iswctype(_C, _UPPER); }
int iswlower(unsigned short _C) noexcept { return iswctype(_C, _LOWER); }
int iswdigit(unsigned short _C) noexcept { return iswctype(_C, _DIGIT); }
int iswxdigit(unsigned short _C) noexcept { return iswctype(_C, _HEX); }
int iswspace(unsigned short _C) noexcept { return iswctype(_C, _SPACE); }
int iswpunct(unsigned short _C) noexcept { return iswctype(_C, _PUNCT); }
int iswalnum(unsigned short _C) noexcept { return iswctype(_C, _ALPHA | _UPPER | _LOWER | _DIGIT); }
int iswprint(unsigned short _C) noexcept {
    return iswctype(_C, _ALPHA | _BLANK | _PUNCT | _DIGIT | _LOWER | _UPPER);
}
int iswgraph(unsigned short _C) noexcept {
    return iswctype(_C, _ALPHA | _PUNCT | _DIGIT | _LOWER | _UPPER);
}
int iswcntrl(unsigned short _C) noexcept { return iswctype(_C, _CONTROL); }

} // namespace zub
