// SPDX-License-Identifier: BSL-1.0
// Compiled for clients of ZUBCPRT.dll under C++14, C++17 and C++20 with warnings
// as errors, from the public headers alone and no other header.
#include "zubcprt.h"

std::string::size_type headers_npos() { return std::string::npos; }
