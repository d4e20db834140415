# Installs the Windows kit into a scratch prefix, checks its layout, then
# configures and builds an outside client against it with find_package, as a
# client of the kit would on its own machine. Running the client is the loader's
# business; here its imports from the kit are read back.
set(prefix ${BINARY}/install-test/prefix)
set(build ${BINARY}/install-test/consumer)
file(REMOVE_RECURSE ${BINARY}/install-test)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BINARY} --prefix ${prefix})
foreach(file bin/ZUBCPRT.dll lib/ZUBCPRT.lib lib/ZUBCPRT.def include/zubcprt/zubcprt.h
             lib/cmake/zubcprt/zubcprtConfig.cmake lib/cmake/zubcprt/zubcprtTargets.cmake)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the kit has no ${file}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER} -B ${build} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH=${prefix})
run(${CMAKE_COMMAND} --build ${build})

# The client takes members, a free operator template, data and a plain C
# function from the module.
run(${LLVM_READOBJ} --coff-imports ${build}/consumer.dll)
foreach(name "Name: ZUBCPRT.dll" "??0?$basic_string@D" "??$?8D" "Symbol: _pctype"
             "Symbol: iswalpha")
  string(FIND "${output}" "${name}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the client does not import ${name} from the kit:\n${output}")
  endif()
endforeach()
message(STATUS "the client links against the installed kit:\n${output}")
