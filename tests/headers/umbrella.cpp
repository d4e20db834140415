// SPDX-License-Identifier: BSL-1.0
// Compiled under C++11, C++17 and C++20 with warnings as errors.
#include "zubcprt.h"

zub::string::size_type umbrella_npos() { return zub::string::npos; }
