// SPDX-License-Identifier: BSL-1.0
// Build-wide definitions shared by every public header of the library.
#ifndef ZUBCPRT_BASE_CONFIG_H
#define ZUBCPRT_BASE_CONFIG_H

// Older language versions would meet hundreds of errors in the headers below:
// one message instead, and the missing header after it stops the compiler there.
#if !defined(__cplusplus) || (__cplusplus < 201103L && !defined(_MSVC_LANG))
#error "zubcprt needs C++11 or later (for example -std=c++11)"
#include "zubcprt-needs-cxx11"
#endif

// The namespace of the library's classes and functions. The Windows module is the
// platform's own runtime-support library and presents them in std, where clients
// look for them; elsewhere they live in zub, beside the host's std. Library code
// writes this macro wherever it names its own namespace.
#if defined(_WIN32)
#define ZUBCPRT_NAMESPACE std
#else
#define ZUBCPRT_NAMESPACE zub
#endif

// The same namespace under one name on every target, for client code built for
// both: zubcprt::string is zub::string on Linux and std::string for the module's
// clients.
namespace ZUBCPRT_NAMESPACE {}
namespace zubcprt = ZUBCPRT_NAMESPACE;

#if defined(_WIN32)
// The module's export table comes from the manifest (a generated .def file), so
// the module itself marks nothing: dllexport on a class would also export the
// members the compiler declares for it. Clients import everything they name.
#if defined(ZUBCPRT_BUILDING_MODULE)
#define ZUBCPRT_API
#else
#define ZUBCPRT_API __declspec(dllimport)
#endif
#else
// The library is built with hidden visibility; only what carries ZUBCPRT_API can
// reach the export surface, and the version script then picks exactly the surface.
#define ZUBCPRT_API __attribute__((visibility("default")))
#endif

#define ZUBCPRT_VERSION_NODE "ZUBCPRT_1.0"

// Marks a function whose body is compiled into client modules: the inline
// paths of copying, assigning, destroying and appending, and everything they
// call (the share count's byte, its limits 254 and 255, the single-threaded
// path). Such a body is binary interface as much as an exported symbol is:
// clients built against one body run against a library built with another,
// so a change to any of them needs a new SONAME (and a new module name on
// Windows). The ABI check lists every function that carries the mark.
#define ZUBCPRT_INLINE_ABI inline

// Marks a member of a class template that exists in the headers alone: written
// on exported members, and neither exported nor binary interface itself (any
// client body runs against any library). Clients must compile it themselves,
// although the class is an extern template whose members they otherwise take
// from the library: clang leaves it out of the explicit instantiations, GCC,
// which cannot, inlines it at every call. On Windows every member of an
// imported class is imported, so it is inlined there too, even unoptimised. Its
// address cannot be taken where it is inlined (GCC, Windows): nothing defines it.
#if defined(__clang__)
#if defined(_WIN32)
#define ZUBCPRT_HEADER_ONLY __forceinline __attribute__((exclude_from_explicit_instantiation))
#else
#define ZUBCPRT_HEADER_ONLY                                                                        \
    inline __attribute__((exclude_from_explicit_instantiation, visibility("hidden")))
#endif
#else
#define ZUBCPRT_HEADER_ONLY inline __attribute__((always_inline, visibility("hidden")))
#endif

#endif
