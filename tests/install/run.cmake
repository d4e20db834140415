# SPDX-License-Identifier: BSL-1.0
# Builds and runs an outside project against the build tree through find_package;
# then installs the built library into a scratch prefix and builds and runs it
# against that: once through find_package, once through pkg-config, whose paths
# must be plain ones. Each build checks the headers' version against the package's.
# With TSAN_CLIENT set (a 64-bit library built without sanitizers), a client built
# with ThreadSanitizer runs against it too, and any report fails.
set(prefix ${BINARY}/install-test/prefix)
set(build ${BINARY}/install-test/consumer)
file(REMOVE_RECURSE ${BINARY}/install-test)

include(${CMAKE_CURRENT_LIST_DIR}/../support/run.cmake)

# A cross build (TOOLCHAIN, its toolchain file) builds the clients with its
# compiler and runs them under its emulator (EMULATOR, a command line).
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
set(pc_cxx c++)
set(consumer_flags "-DCMAKE_CXX_FLAGS=${FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${FLAGS}")
if(TOOLCHAIN)
  set(pc_cxx ${CXX})
  set(consumer_flags -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${build}-tree -Dzubcprt_DIR=${BINARY}
    -DCMAKE_FIND_PACKAGE_NO_PACKAGE_REGISTRY=ON ${consumer_flags})
run(${CMAKE_COMMAND} --build ${build}-tree)
run(${emulator} ${build}-tree/consumer)

run(${CMAKE_COMMAND} --install ${BINARY} --prefix ${prefix})
set(package_flags -DCMAKE_PREFIX_PATH=${prefix})
if(TOOLCHAIN)
  # The toolchain's searches stay inside the target's root: the package by path.
  file(GLOB package_dir ${prefix}/lib*/cmake/zubcprt ${prefix}/lib/*/cmake/zubcprt)
  set(package_flags -Dzubcprt_DIR=${package_dir})
endif()
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${build} ${package_flags} ${consumer_flags})
run(${CMAKE_COMMAND} --build ${build})
run(${emulator} ${build}/consumer)

find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  file(GLOB pcdir ${prefix}/lib*/pkgconfig ${prefix}/lib/*/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "${pcdir}")
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs zubcprt
                  OUTPUT_VARIABLE pcflags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config does not find zubcprt")
  endif()
  if(pcflags MATCHES "/\\.\\.?(/| |$)|//")
    message(FATAL_ERROR "pkg-config gives paths that are not plain: ${pcflags}")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --modversion zubcprt
                  OUTPUT_VARIABLE pcversion OUTPUT_STRIP_TRAILING_WHITESPACE)
  string(REPLACE "." ";" pcversion "${pcversion}")
  list(GET pcversion 0 major)
  list(GET pcversion 1 minor)
  list(GET pcversion 2 patch)
  separate_arguments(pcflags UNIX_COMMAND "${pcflags}")
  list(APPEND pcflags -DPACKAGE_VERSION_MAJOR=${major} -DPACKAGE_VERSION_MINOR=${minor}
    -DPACKAGE_VERSION_PATCH=${patch})
  separate_arguments(flags UNIX_COMMAND "${FLAGS}")
  foreach(flag IN LISTS pcflags)
    if(flag MATCHES "^-L(.*)")
      set(rpath "-Wl,-rpath,${CMAKE_MATCH_1}")
    endif()
  endforeach()
  run(${pc_cxx} ${flags} ${CONSUMER}/main.cpp -o ${build}/consumer-pc ${pcflags} ${rpath})
  run(${emulator} ${build}/consumer-pc)
endif()

if(TSAN_CLIENT)
  file(GLOB library ${prefix}/lib*/libzubcprt.so ${prefix}/lib/*/libzubcprt.so)
  get_filename_component(libdir "${library}" DIRECTORY)
  set(client ${build}/tsan-client)
  run(${CXX} -std=c++17 -g -O1 -fsanitize=thread -I${prefix}/include/zubcprt
      ${CMAKE_CURRENT_LIST_DIR}/tsan_client.cpp -o ${client}
      -L${libdir} -lzubcprt -Wl,-rpath,${libdir} -pthread)
  run(${CMAKE_COMMAND} -E env "TSAN_OPTIONS=halt_on_error=1 exitcode=66" ${client})
endif()
