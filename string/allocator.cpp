// SPDX-License-Identifier: BSL-1.0
#include "allocator.h"

namespace ZUBCPRT_NAMESPACE {

allocator<void>& allocator<void>::operator=(const allocator&) { return *this; }

} // namespace ZUBCPRT_NAMESPACE
