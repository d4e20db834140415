# SPDX-License-Identifier: BSL-1.0
# Debian packaging: with ZUBCPRT_DEB_ARCH set (scripts/package does), the build
# tree gets the debian/ files that the dpkg tools read (control, changelog,
# copyright), with the version of project() and the maintainer below. The
# changelog is made from CHANGELOG.md, whose newest section must be this version
# (the changelog_tests test checks it in every configuration).
set(ZUBCPRT_DEB_ARCH "" CACHE STRING
  "Debian architecture to write package metadata for (empty: none)")
# The project's address, the one place it is set: the packages' maintainer, the
# upstream contact and the holder of the copyright.
set(ZUBCPRT_MAINTAINER "zubcprt maintainers <maintainers@zubcprt.example>")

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

  string(REGEX REPLACE " *<.*" "" ZUBCPRT_DEB_HOLDER "${ZUBCPRT_MAINTAINER}")
  # string(TIMESTAMP) follows SOURCE_DATE_EPOCH, and the changelog's dates come
  # from CHANGELOG.md, so every architecture's files are the same, as
  # Multi-Arch: same requires.
  string(TIMESTAMP ZUBCPRT_DEB_YEAR "%Y" UTC)
  # The templates' first line, their licence comment, stays out of the files.
  foreach(file control copyright)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/debian/${file}.in template)
    string(REGEX REPLACE "^#[^\n]*\n" "" template "${template}")
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/debian/${file} CONTENT "${template}" @ONLY)
  endforeach()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.py
      ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_VERSION} ${ZUBCPRT_MAINTAINER}
      ${PROJECT_BINARY_DIR}/debian/changelog
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "no Debian changelog: CHANGELOG.md has no section for ${PROJECT_VERSION}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${CMAKE_CURRENT_LIST_DIR}/debian/changelog.py)
endif()
