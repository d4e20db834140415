// SPDX-License-Identifier: BSL-1.0
// zubcprt: the shared runtime-support library.
//
// Including this header gives the whole interface: the strings zub::string and
// zub::wstring with their traits and operators, the exception classes, the
// process-wide lock zub::_Lockit, the classification data and functions, and the
// stream interfaces KTStream, KTInputStream and KTOutputStream; besides, the wide
// literal u"..."_w (ZUBCPRT_NAMESPACE::literals: zub::literals, std::literals
// for ZUBCPRT.dll) and the version macros ZUBCPRT_VERSION_MAJOR, _MINOR, _PATCH
// and ZUBCPRT_VERSION. It compiles from C++11 on (an older version stops at one
// #error) and can be included together with any header of the host's libraries.
// For clients of ZUBCPRT.dll the namespace is std (base/config.h), and the
// headers need no other header at all.
#ifndef ZUBCPRT_H
#define ZUBCPRT_H

#include "base/config.h"
#include "base/version.h"
#include "ctype/ctype.h"
#include "except/raise.h"
#include "except/stdexcept.h"
#include "lock/lockit.h"
#include "module/construct.h"
#include "stream/ktstream.h"
#include "string/allocator.h"
#include "string/basic_string.h"
#include "string/char_traits.h"
#include "string/wide_literal.h"

#endif
