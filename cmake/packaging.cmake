# Debian packaging: with ZUBCPRT_DEB_ARCH set (scripts/package does), the build
# tree gets the debian/ files that the dpkg tools read (control, changelog,
# copyright), with the version of project() and the maintainer below.
set(ZUBCPRT_DEB_ARCH "" CACHE STRING
  "Debian architecture to write package metadata for (empty: none)")
set(ZUBCPRT_DEB_MAINTAINER
  "Seed cdc0eb60 maintainers <maintainers@users.noreply.c-seed-cdc0eb60.example>"
  CACHE STRING "Maintainer of the Debian packages and holder of their copyright")

if(ZUBCPRT_DEB_ARCH)
  find_program(ZUBCPRT_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  foreach(var MULTIARCH ARCH_BITS)
    execute_process(
      COMMAND ${ZUBCPRT_DPKG_ARCHITECTURE} -a${ZUBCPRT_DEB_ARCH} -qDEB_HOST_${var}
      OUTPUT_VARIABLE deb_${var} OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
      RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "dpkg-architecture does not know ${ZUBCPRT_DEB_ARCH}")
    endif()
  endforeach()
  # A package whose files are not where that architecture's loader and
  # compilers look would install cleanly and then not be found.
  math(EXPR bits "${CMAKE_SIZEOF_VOID_P} * 8")
  if(NOT bits EQUAL deb_ARCH_BITS)
    message(FATAL_ERROR "a ${bits}-bit build cannot be packaged for ${ZUBCPRT_DEB_ARCH}")
  endif()
  if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR
     NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib/${deb_MULTIARCH}")
    message(FATAL_ERROR "packages for ${ZUBCPRT_DEB_ARCH} need CMAKE_INSTALL_PREFIX=/usr "
      "and CMAKE_INSTALL_LIBDIR=lib/${deb_MULTIARCH}")
  endif()

  string(REGEX REPLACE " *<.*" "" ZUBCPRT_DEB_HOLDER "${ZUBCPRT_DEB_MAINTAINER}")
  # string(TIMESTAMP) follows SOURCE_DATE_EPOCH, so every architecture's
  # changelog is the same file, as Multi-Arch: same requires.
  string(TIMESTAMP ZUBCPRT_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  string(TIMESTAMP ZUBCPRT_DEB_YEAR "%Y" UTC)
  foreach(file control changelog copyright)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/${file}.in
      ${PROJECT_BINARY_DIR}/debian/${file} @ONLY)
  endforeach()
endif()
