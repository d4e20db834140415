// SPDX-License-Identifier: BSL-1.0
// An outside program built against the installed library. The build passes the
// version its package reports (CMake's version file, pkg-config's Version).
#include <zubcprt.h>

static_assert(ZUBCPRT_VERSION_MAJOR == PACKAGE_VERSION_MAJOR &&
                  ZUBCPRT_VERSION_MINOR == PACKAGE_VERSION_MINOR &&
                  ZUBCPRT_VERSION_PATCH == PACKAGE_VERSION_PATCH,
              "the headers' version is not the package's");

int main() {
    using namespace zub::literals;
    const unsigned short wide[] = {'a', 'b', 0};
    return zub::char_traits<char>::length("abc") == 3 &&
                   zub::char_traits<unsigned short>::length(wide) == 2 && u"ab"_w.compare(wide) == 0
               ? 0
               : 1;
}
