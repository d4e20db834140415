# SPDX-License-Identifier: BSL-1.0
# Builds and runs an outside project against the build tree through find_package;
# then installs the built library into a scratch prefix and builds and runs it
# against that: once through find_package, once through pkg-config, whose paths
# must be plain ones; the pkg-config build runs by its run path, and without one
# by LD_LIBRARY_PATH. Each build checks the headers' version against the package's.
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
  # The prefix is not one the loader searches, so the pkg-config line alone makes
  # a program that does not start. The remedies of docs/install.md: the run path
  # from the .pc file's libdir, or LD_LIBRARY_PATH.
  execute_process(COMMAND ${PKG_CONFIG} --variable=libdir zubcprt
                  OUTPUT_VARIABLE pclibdir OUTPUT_STRIP_TRAILING_WHITESPACE)
  run(${pc_cxx} ${flags} ${CONSUMER}/main.cpp -o ${build}/consumer-pc ${pcflags}
      -Wl,-rpath,${pclibdir})
  run(${emulator} ${build}/consumer-pc)
  # The cross build's emulator sets the library path itself.
  if(NOT TOOLCHAIN)
    file(REAL_PATH ${pclibdir}/libzubcprt.so.1 installed)
    # The libzubcprt.so.1 the loader would take for the program, as a real path,
    # or "not found".
    function(loaded_library exe out)
      execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${ARGN} ${exe}
                      OUTPUT_VARIABLE trace)
      set(found "not found")
      if(trace MATCHES "libzubcprt\\.so\\.1 => (/[^ ]+) ")
        file(REAL_PATH ${CMAKE_MATCH_1} found)
      endif()
      set(${out} "${found}" PARENT_SCOPE)
    endfunction()
    loaded_library(${build}/consumer-pc with_rpath)
    if(NOT with_rpath STREQUAL installed)
      message(FATAL_ERROR "with the run path the program loads ${with_rpath}, not ${installed}")
    endif()
    run(${pc_cxx} ${flags} ${CONSUMER}/main.cpp -o ${build}/consumer-pc-plain ${pcflags})
    loaded_library(${build}/consumer-pc-plain plain)
    if(plain STREQUAL installed)
      message(FATAL_ERROR "the loader searches the scratch prefix by itself: "
        "the remedies below would prove nothing")
    endif()
    loaded_library(${build}/consumer-pc-plain with_path LD_LIBRARY_PATH=${pclibdir})
    if(NOT with_path STREQUAL installed)
      message(FATAL_ERROR "with LD_LIBRARY_PATH the program loads ${with_path}, not ${installed}")
    endif()
    run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${pclibdir} ${build}/consumer-pc-plain)
  endif()
endif()

if(TSAN_CLIENT)
  file(GLOB library ${prefix}/lib*/libzubcprt.so ${prefix}/lib/*/libzubcprt.so)
  get_filename_component(libdir "${library}" DIRECTORY)
  set(client ${build}/tsan-client)
  run(${CXX} -std=c++17 -g -O1 -fsanitize=thread -I${prefix}/include/zubcprt
      ${CMAKE_CURRENT_LIST_DIR}/tsan_client.cpp -o ${client}
      -L${libdir} -lzubcprt -Wl,-rpath,${libdir} -pthread)
  run(${CMAKE_COMMAND} -E env "TSAN_OPTIONS=halt_on_error=1 exitcode=66" ${client})
  # Blocks left inside the library and then written or given back by the client.
  set(blocks ${build}/tsan-shared-blocks)
  run(${CXX} -std=c++17 -g -O1 -fsanitize=thread -I${prefix}/include/zubcprt
      ${CMAKE_CURRENT_LIST_DIR}/tsan_shared_blocks.cpp -o ${blocks}
      -L${libdir} -lzubcprt -Wl,-rpath,${libdir} -pthread)
  foreach(case assign consumer)
    run(${CMAKE_COMMAND} -E env "TSAN_OPTIONS=halt_on_error=1 exitcode=66" ${blocks} ${case})
  endforeach()
endif()
