# SPDX-License-Identifier: BSL-1.0
# Writes a client's module definition of a platform module: the exports of the
# module's own definition (MODULE), then those of CLIENT, what a client may
# import besides.
#
#   cmake -DMODULE=<def> -DCLIENT=<def> -DOUTPUT=<def> -P client-def.cmake

# The LIBRARY line and the export lines of a definition; comments dropped.
function(read_def path library_var exports_var)
  file(READ ${path} text)
  string(REGEX REPLACE ";[^\n]*" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(library)
  set(exports)
  set(in_exports FALSE)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    if(line STREQUAL "")
      continue()
    elseif(line MATCHES "^LIBRARY ")
      set(library "${line}")
    elseif(line MATCHES "^EXPORTS")
      set(in_exports TRUE)
    elseif(in_exports)
      string(APPEND exports "    ${line}\n")
    endif()
  endforeach()
  if(library STREQUAL "" OR exports STREQUAL "")
    message(FATAL_ERROR "${path} names no module or lists no exports")
  endif()
  set(${library_var} "${library}" PARENT_SCOPE)
  set(${exports_var} "${exports}" PARENT_SCOPE)
endfunction()

read_def(${MODULE} module_library module_exports)
read_def(${CLIENT} client_library client_exports)
if(NOT module_library STREQUAL client_library)
  message(FATAL_ERROR "${CLIENT} names another module than ${MODULE}")
endif()
get_filename_component(module_name ${MODULE} NAME)
file(WRITE ${OUTPUT} "; SPDX-License-Identifier: BSL-1.0
; What a client of ZUBCPRT.dll may import from this module: first what the
; library imports, then what a client may import besides (made from the
; project's platform/windows/${module_name} and platform/windows/client/${module_name}).
${module_library}
EXPORTS
${module_exports}; A client's besides:
${client_exports}")
