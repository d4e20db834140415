# SPDX-License-Identifier: BSL-1.0
# Cross-compiling for Linux on arm64 (aarch64) from an x86-64 Debian host with
# clang and Debian's arm64 cross libraries (libc6-dev-arm64-cross,
# libstdc++-12-dev-arm64-cross, libgcc-12-dev-arm64-cross) and linker
# (binutils-aarch64-linux-gnu). These sit beside g++-multilib, which the i386
# configuration needs and which g++-aarch64-linux-gnu would remove. The built
# programs run under qemu-user-static with the cross libraries as their root.
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(ZUBCPRT_TARGET_TRIPLE aarch64-linux-gnu)
set(ZUBCPRT_TARGET_SYSROOT /usr/${ZUBCPRT_TARGET_TRIPLE})

find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_C_COMPILER_TARGET ${ZUBCPRT_TARGET_TRIPLE})
set(CMAKE_CXX_COMPILER_TARGET ${ZUBCPRT_TARGET_TRIPLE})
# The cross binutils, for the archiver and the tools that read the built objects.
find_program(CMAKE_AR NAMES ${ZUBCPRT_TARGET_TRIPLE}-ar REQUIRED)
find_program(CMAKE_RANLIB NAMES ${ZUBCPRT_TARGET_TRIPLE}-ranlib REQUIRED)
find_program(CMAKE_STRIP NAMES ${ZUBCPRT_TARGET_TRIPLE}-strip)
find_program(CMAKE_OBJDUMP NAMES ${ZUBCPRT_TARGET_TRIPLE}-objdump)
find_program(CMAKE_READELF NAMES ${ZUBCPRT_TARGET_TRIPLE}-readelf)

# Programs built for the target run through the emulator; the prefix is where
# it finds the target's loader and C library. The loader is the prefix's, but
# the host's loader cache sends it to the C library of the host's own arm64
# packages (libc6:arm64, which packaging needs) where they are installed: a
# loader and C library of two builds, under which threaded programs hang. The
# guest's library path keeps the prefix's libraries first.
find_program(ZUBCPRT_QEMU NAMES qemu-aarch64-static qemu-aarch64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZUBCPRT_QEMU} -L ${ZUBCPRT_TARGET_SYSROOT}
  -E LD_LIBRARY_PATH=${ZUBCPRT_TARGET_SYSROOT}/lib)

# Libraries and headers of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH ${ZUBCPRT_TARGET_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
