# SPDX-License-Identifier: BSL-1.0
# A client compiled as C++98 or C++03 is told at once that C++11 is needed: the
# compiler fails with the one #error and nothing from the headers after it.
# Usage: cmake -DCXX=<compiler> -DINCLUDE=<staged include dir> -DSOURCE=<file> -P
foreach(std c++98 c++03)
  execute_process(COMMAND ${CXX} -std=${std} -fsyntax-only -I${INCLUDE} ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "-std=${std}: the headers compiled")
  endif()
  if(NOT out MATCHES "needs C\\+\\+11 or later")
    message(FATAL_ERROR "-std=${std}: no message naming C++11:\n${out}")
  endif()
  # Every error is the message or the stop after it.
  string(REGEX MATCHALL "[^\n]*error[^\n]*" errors "${out}")
  foreach(line IN LISTS errors)
    if(NOT line MATCHES "needs C\\+\\+11 or later|zubcprt-needs-cxx11|errors? generated")
      message(FATAL_ERROR "-std=${std}: an error beside the message:\n${out}")
    endif()
  endforeach()
endforeach()
