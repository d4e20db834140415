# SPDX-License-Identifier: BSL-1.0
# Builds the module a second time, from scratch in a tree of its own, and
# compares it with the first build byte for byte, with its import library.
file(REMOVE_RECURSE ${BINARY})

include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DZUBCPRT_BUILD_TESTS=OFF -DZUBCPRT_WERROR=ON)
run(${CMAKE_COMMAND} --build ${BINARY} --target zubcprt -j 2)

get_filename_component(dll ${FIRST} NAME)
get_filename_component(implib ${FIRST_IMPLIB} NAME)
foreach(pair "${FIRST};${BINARY}/bin/${dll}" "${FIRST_IMPLIB};${BINARY}/${implib}")
  list(GET pair 0 first)
  list(GET pair 1 second)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${first} ${second}
    RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "a second build differs: ${first} and ${second}")
  endif()
  file(SHA256 ${first} hash)
  message(STATUS "the same bytes twice: ${first} (sha256 ${hash})")
endforeach()
file(REMOVE_RECURSE ${BINARY})
