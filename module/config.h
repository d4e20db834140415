// Build-wide definitions shared by every public header of the library.
#ifndef ZUBCPRT_MODULE_CONFIG_H
#define ZUBCPRT_MODULE_CONFIG_H

// The library is built with hidden visibility; only what carries ZUBCPRT_API can
// reach the export surface, and the version script then picks exactly the surface.
#define ZUBCPRT_API __attribute__((visibility("default")))

#define ZUBCPRT_VERSION_NODE "ZUBCPRT_1.0"

#endif
