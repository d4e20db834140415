#include "wctype.h"

#include <cwctype>

namespace zub::platform {

int iswctype(unsigned short _C, unsigned short _Mask) noexcept {
    const wint_t _W = _C;
    // The host calls the tab a blank; these classes give that bit to the space
    // alone, as the classification table does, so blank excludes control codes.
    struct _Class {
        unsigned short _Bit;
        int (*_Test)(wint_t);
    };
    static constexpr _Class _Classes[] = {
        {_UPPER, std::iswupper}, {_LOWER, std::iswlower}, {_DIGIT, std::iswdigit},
        {_SPACE, std::iswspace}, {_PUNCT, std::iswpunct}, {_CONTROL, std::iswcntrl},
        {_HEX, std::iswxdigit},  {_ALPHA, std::iswalpha},
    };
    int _Found = 0;
    for (const _Class& _K : _Classes)
        if ((_Mask & _K._Bit) != 0 && _K._Test(_W) != 0)
            _Found |= _K._Bit;
    if ((_Mask & _BLANK) != 0 && std::iswblank(_W) != 0 && std::iswcntrl(_W) == 0)
        _Found |= _BLANK;
    return _Found;
}

} // namespace zub::platform
