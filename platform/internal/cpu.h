// Whether this processor and its system run the vector instruction sets of the
// wide scans, which choose their routines on first use. Read from the processor
// itself (cpuid, xgetbv): the compiler runtime's feature table comes with a
// constructor of its own that runs at load. Only for GCC and Clang on x86, the
// builds that set ZUBCPRT_VECTOR_TRAITS. Internal: never included by a public
// header.
#ifndef ZUBCPRT_PLATFORM_CPU_H
#define ZUBCPRT_PLATFORM_CPU_H

#include "../../base/config.h"

#if !defined(__GNUC__) || !(defined(__x86_64__) || defined(__i386__))
#error "the processor's vector level is read on x86, with GCC or Clang"
#endif

#include <cpuid.h>
#include <immintrin.h>

namespace ZUBCPRT_NAMESPACE::platform {

// The system saves the SSE and AVX registers on a switch (XCR0 bits 1 and 2).
__attribute__((target("xsave"))) inline bool saves_vector_state() { return (_xgetbv(0) & 6) == 6; }

// SSE2, which an i386 processor may lack.
inline bool runs_sse2() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
}

// AVX2, with the system's saving of its registers.
inline bool runs_avx2() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0 ||
        (ecx & bit_AVX) == 0 || !saves_vector_state())
        return false;
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

} // namespace ZUBCPRT_NAMESPACE::platform

#endif
