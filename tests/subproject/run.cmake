# SPDX-License-Identifier: BSL-1.0
# Builds the consumer project with the library as a part of it, from the source
# tree (SOURCE) or from a source release (URL and SHA256), where GoogleTest and
# Google Benchmark cannot be found; checks that its tests are its own, runs them,
# then installs it and runs the installed program. VERSION is the library's
# expected version; BUILD the scratch folder. A cross build (TOOLCHAIN) builds
# with its toolchain file, and runs the programs under the file's emulator; a
# native one with its compiler (CXX) and flags (FLAGS).
include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)
file(REMOVE_RECURSE ${BUILD})
set(consumer ${BUILD}/consumer)
set(prefix ${BUILD}/prefix)

if(URL)
  set(from -DZUBCPRT_URL=${URL} -DZUBCPRT_SHA256=${SHA256})
else()
  set(from -DZUBCPRT_SOURCE=${SOURCE})
endif()
if(TOOLCHAIN)
  set(compiler -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
else()
  set(compiler -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${FLAGS}")
endif()
run(${CMAKE_COMMAND} -S ${CMAKE_CURRENT_LIST_DIR}/consumer -B ${consumer} --no-warn-unused-cli
  ${from} ${compiler}
  -DZUBCPRT_EXPECTED_VERSION=${VERSION}
  -DZUBCPRT_GTEST_SOURCE=${BUILD}/no-googletest
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
run(${CMAKE_COMMAND} --build ${consumer})

execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${consumer} --show-only=json-v1
  OUTPUT_VARIABLE listing RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ctest cannot list the consumer's tests")
endif()
string(JSON count LENGTH "${listing}" tests)
set(names)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${listing}" tests ${i} name)
    list(APPEND names ${name})
  endforeach()
endif()
if(NOT names STREQUAL "consumer_runs")
  message(FATAL_ERROR "the consumer's ctest lists other tests than its own: ${names}")
endif()
run(${CMAKE_CTEST_COMMAND} --test-dir ${consumer} --output-on-failure)

run(${CMAKE_COMMAND} --install ${consumer} --prefix ${prefix})
file(GLOB installed_library ${prefix}/lib*/libzubcprt.so.1 ${prefix}/lib/*/libzubcprt.so.1)
if(NOT installed_library)
  message(FATAL_ERROR "the consumer's install has no libzubcprt.so.1")
endif()
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
run(${emulator} ${prefix}/bin/consumer)
if(NOT TOOLCHAIN)
  # The one it runs with is the prefix's, by the run path, not another.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${prefix}/bin/consumer
    OUTPUT_VARIABLE loaded)
  string(REGEX MATCH "libzubcprt\\.so\\.1 => ([^ ]+) " found "${loaded}")
  if(found)
    file(REAL_PATH ${CMAKE_MATCH_1} found)
  endif()
  file(REAL_PATH ${installed_library} expected)
  if(NOT found STREQUAL expected)
    message(FATAL_ERROR "the installed program does not load the installed library:\n${loaded}")
  endif()
endif()
