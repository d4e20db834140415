// SPDX-License-Identifier: BSL-1.0
// The interfaces' own members: nothing to copy, nothing to release. The
// constructors and the derived destructors, all defined here, make this file the
// home of the three tables.
#include "ktstream.h"

KTStream::KTStream() = default;
KTStream::KTStream(const KTStream&) = default;
KTStream::~KTStream() = default;
KTStream& KTStream::operator=(const KTStream&) { return *this; }

KTInputStream::KTInputStream() = default;
KTInputStream::KTInputStream(const KTInputStream&) = default;
KTInputStream::~KTInputStream() = default;
KTInputStream& KTInputStream::operator=(const KTInputStream&) { return *this; }

KTOutputStream::KTOutputStream() = default;
KTOutputStream::KTOutputStream(const KTOutputStream&) = default;
KTOutputStream::~KTOutputStream() = default;
KTOutputStream& KTOutputStream::operator=(const KTOutputStream&) { return *this; }
