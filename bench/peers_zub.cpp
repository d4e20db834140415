// SPDX-License-Identifier: BSL-1.0
// This library's strings, through the shared library as any client reaches them.
#include "kernels.h"
#include "zubcprt.h"

namespace bench {

unsigned zub_peers(const Peer** peers) {
    using Narrow = StringPeer<zub::string>;
    using Wide = StringPeer<zub::wstring>;
    static const Peer table[] = {
        {"zub", "zub::string (libzubcprt.so.1)", 1, &Narrow::applies, &Narrow::prepare,
         "g++ " __VERSION__},
        {"zub_wide", "zub::wstring, 16-bit units (libzubcprt.so.1)", 2, &Wide::applies,
         &Wide::prepare, "g++ " __VERSION__},
    };
    *peers = table;
    return sizeof table / sizeof table[0];
}

} // namespace bench
