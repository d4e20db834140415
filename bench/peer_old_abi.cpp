// SPDX-License-Identifier: BSL-1.0
// libstdc++'s reference-counted string of the old ABI. This file is compiled with
// _GLIBCXX_USE_CXX11_ABI=0, so std::string here is another type than anywhere
// else in the program: it must never leave this file.
#include <string>

#include "kernels.h"

#if _GLIBCXX_USE_CXX11_ABI
#error "this file must be compiled with -D_GLIBCXX_USE_CXX11_ABI=0"
#endif

namespace bench {

unsigned old_abi_peers(const Peer** peers) {
    using Narrow = StringPeer<std::string>;
    static const Peer table[] = {
        {"old_abi", "std::string (libstdc++, old ABI: reference-counted)", 1, &Narrow::applies,
         &Narrow::prepare, "g++ " __VERSION__},
    };
    *peers = table;
    return sizeof table / sizeof table[0];
}

} // namespace bench
