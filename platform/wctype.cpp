#include "wctype.h"

#include <cwctype>

#include "../ctype/ctype.h"

namespace ZUBCPRT_NAMESPACE::platform {

int iswctype(unsigned short ch, unsigned short mask) noexcept {
    const wint_t wide = ch;
    struct class_test {
        unsigned short bit;
        int (*test)(wint_t);
    };
    static constexpr class_test tests[] = {
        {ctype_upper, std::iswupper}, {ctype_lower, std::iswlower}, {ctype_digit, std::iswdigit},
        {ctype_space, std::iswspace}, {ctype_punct, std::iswpunct}, {ctype_control, std::iswcntrl},
        {ctype_hex, std::iswxdigit},  {ctype_alpha, std::iswalpha},
    };
    int found = 0;
    for (const class_test& t : tests)
        if ((mask & t.bit) != 0 && t.test(wide) != 0)
            found |= t.bit;
    // The host calls the tab a blank; the table gives that bit to the space alone,
    // so blank here excludes the control codes.
    if ((mask & ctype_blank) != 0 && std::iswblank(wide) != 0 && std::iswcntrl(wide) == 0)
        found |= ctype_blank;
    return found;
}

} // namespace ZUBCPRT_NAMESPACE::platform
