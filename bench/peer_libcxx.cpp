// SPDX-License-Identifier: BSL-1.0
// libc++'s std::string, compiled by clang against libc++ (std::__1): its types
// never leave this file.
#include <string>

#include "kernels.h"

#ifndef _LIBCPP_VERSION
#error "this file must be compiled against libc++"
#endif

namespace bench {

unsigned libcxx_peers(const Peer** peers) {
    using Narrow = StringPeer<std::string>;
    static const Peer table[] = {
        {"libcxx", "std::string (libc++)", 1, &Narrow::applies, &Narrow::prepare,
         "clang++ " __clang_version__},
    };
    *peers = table;
    return sizeof table / sizeof table[0];
}

} // namespace bench
