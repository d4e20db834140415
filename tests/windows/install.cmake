# SPDX-License-Identifier: BSL-1.0
# Installs the Windows kit into a scratch prefix, checks its layout, then
# configures and builds an outside client against it with find_package, as a
# client of the kit would on its own machine, and reads its imports from the kit
# back. Given the loader (PELOADER, with PEL_INCLUDE and PEL_IMPORTS for the
# client's case), the client then runs beside the kit's module, and so does the
# kit's example, built by its own CMakeLists.txt, printing what it caught.
set(prefix ${BINARY}/install-test/prefix)
set(build ${BINARY}/install-test/consumer)
set(example ${BINARY}/install-test/example)
file(REMOVE_RECURSE ${BINARY}/install-test)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BINARY} --prefix ${prefix})
foreach(file LICENSE bin/ZUBCPRT.dll lib/ZUBCPRT.lib lib/ZUBCPRT.def include/zubcprt/zubcprt.h
             include/zubcprt/base/version.h
             lib/zubcprt_client.lib lib/imports/msvcrt.lib lib/imports/kernel32.lib
             lib/imports/msvcrt.def lib/imports/kernel32.def share/zubcprt/i686-windows.cmake
             share/zubcprt/example/client.cpp share/zubcprt/example/CMakeLists.txt
             lib/cmake/zubcprt/zubcprtConfig.cmake lib/cmake/zubcprt/zubcprtTargets.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the kit has no ${file}")
  endif()
endforeach()

set(loader_case)
if(PELOADER)
  set(loader_case -DPEL_INCLUDE=${PEL_INCLUDE} -DPEL_IMPORTS=${PEL_IMPORTS})
endif()
# The kit's own toolchain file, as a user of the kit has it.
run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${build}
    -DCMAKE_TOOLCHAIN_FILE=${prefix}/share/zubcprt/i686-windows.cmake
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix} ${loader_case})
run(${CMAKE_COMMAND} --build ${build})

# The client takes members, a free operator template, data and a plain C
# function from the module, and the exception support from the C runtime.
run(${LLVM_READOBJ} --coff-imports ${build}/consumer.dll)
foreach(name "Name: ZUBCPRT.dll" "??0?$basic_string@D" "??$?8D" "Symbol: _pctype"
             "Symbol: iswalpha" "Symbol: __CxxFrameHandler3" "Symbol: _CxxThrowException")
  string(FIND "${output}" "${name}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the client does not import ${name} from the kit:\n${output}")
  endif()
endforeach()
message(STATUS "the client links against the installed kit:\n${output}")

if(PELOADER)
  # As an application folder holds them: the client beside the kit's module.
  file(COPY ${prefix}/bin/ZUBCPRT.dll DESTINATION ${build})
  run(${PELOADER} -v --library ZUBCPRT.dll ${build}/consumer.dll)
  message(STATUS "the client runs against the installed kit:\n${output}")

  # The kit's example through its own CMakeLists.txt: it registers its case,
  # and prints the message of what it caught through the C runtime's printf.
  run(${CMAKE_COMMAND} -S ${prefix}/share/zubcprt/example -B ${example}
      -DCMAKE_TOOLCHAIN_FILE=${prefix}/share/zubcprt/i686-windows.cmake
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix}
      -DPEL_INCLUDE=${PEL_INCLUDE} -DPEL_LIB=${PEL_IMPORTS}/peloader.lib)
  run(${CMAKE_COMMAND} --build ${example})
  file(COPY ${prefix}/bin/ZUBCPRT.dll DESTINATION ${example})
  run(${PELOADER} -v --library ZUBCPRT.dll ${example}/client.dll)
  foreach(line "the module raised: invalid string position"
               "ok   the_example_catches_what_the_module_raises")
    string(FIND "${output}" "${line}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the kit's example does not print \"${line}\":\n${output}")
    endif()
  endforeach()
  message(STATUS "the kit's example runs against the installed kit:\n${output}")
endif()
