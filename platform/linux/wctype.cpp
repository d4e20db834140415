// SPDX-License-Identifier: BSL-1.0
#include "../internal/wctype.h"

#include <cwctype>

namespace ZUBCPRT_NAMESPACE::platform {

int iswctype(unsigned short ch, unsigned short mask) noexcept {
    const wint_t wide = ch;
    struct class_test {
        unsigned short bit;
        int (*test)(wint_t);
    };
    static constexpr class_test tests[] = {
        {class_upper, std::iswupper}, {class_lower, std::iswlower}, {class_digit, std::iswdigit},
        {class_space, std::iswspace}, {class_punct, std::iswpunct}, {class_control, std::iswcntrl},
        {class_hex, std::iswxdigit},  {class_alpha, std::iswalpha},
    };
    int found = 0;
    for (const class_test& t : tests)
        if ((mask & t.bit) != 0 && t.test(wide) != 0)
            found |= t.bit;
    // The host calls the tab a blank; the table gives that bit to the space alone,
    // so blank here excludes the control codes.
    if ((mask & class_blank) != 0 && std::iswblank(wide) != 0 && std::iswcntrl(wide) == 0)
        found |= class_blank;
    return found;
}

} // namespace ZUBCPRT_NAMESPACE::platform
