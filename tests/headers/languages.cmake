# SPDX-License-Identifier: BSL-1.0
# The public headers and zubcprt/std.h in a client compiled under every language
# version from C++11 to C++2b with strict warnings as errors, linked against the
# library and run. One compiler (and its standard library) per run.
# Usage: cmake -DCXX=<compiler and its options> -DFLAGS=<the build's flags>
#   -DINCLUDE=<staged include dir> -DTESTS=<tests dir> -DSOURCE=<client>
#   -DLIBRARY=<libzubcprt.so> -DBINARY=<scratch dir> -P languages.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)
separate_arguments(cxx UNIX_COMMAND "${CXX}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
get_filename_component(libdir ${LIBRARY} DIRECTORY)
file(MAKE_DIRECTORY ${BINARY})
foreach(std c++11 c++14 c++17 c++20 c++2b)
  set(program ${BINARY}/client-${std})
  message(STATUS "${CXX} -std=${std}")
  run(${cxx} ${flags} -std=${std} -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror
    -I${INCLUDE} -I${TESTS} ${SOURCE} -o ${program} ${LIBRARY} -Wl,-rpath,${libdir})
  run(${program})
endforeach()
