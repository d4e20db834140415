# SPDX-License-Identifier: BSL-1.0
# ZUBCPRT.dll: the module for 32-bit Windows, linked with lld-link against import
# libraries made from the library's own module definitions of the C runtime and
# the system (platform/windows/*.def), which list exactly what it imports. Its
# export table is the manifest, module/exports.txt, through a module definition
# generated from it at build time.
if(NOT LLVM_DLLTOOL)
  find_program(LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
endif()

set(ZUBCPRT_IMPORT_LIBS)
foreach(dll IN ITEMS msvcrt kernel32)
  set(def ${PROJECT_SOURCE_DIR}/platform/windows/${dll}.def)
  set(lib ${PROJECT_BINARY_DIR}/imports/${dll}.lib)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/imports
    COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${def} -l ${lib}
    DEPENDS ${def}
    COMMENT "Import library ${dll}.lib"
    VERBATIM)
  list(APPEND ZUBCPRT_IMPORT_LIBS ${lib})
endforeach()

# A client's import libraries: the system's is the module's, the C runtime's
# lists the module's imports and then what a client may call besides
# (platform/windows/client/msvcrt.def), so that the module never links against
# more than it imports.
set(client_def ${PROJECT_BINARY_DIR}/imports/client/msvcrt.def)
set(client_lib ${PROJECT_BINARY_DIR}/imports/client/msvcrt.lib)
add_custom_command(OUTPUT ${client_def} ${client_lib}
  COMMAND ${CMAKE_COMMAND} -DMODULE=${PROJECT_SOURCE_DIR}/platform/windows/msvcrt.def
    -DCLIENT=${PROJECT_SOURCE_DIR}/platform/windows/client/msvcrt.def -DOUTPUT=${client_def}
    -P ${PROJECT_SOURCE_DIR}/cmake/client-def.cmake
  COMMAND ${LLVM_DLLTOOL} -m i386 -k -d ${client_def} -l ${client_lib}
  DEPENDS ${PROJECT_SOURCE_DIR}/platform/windows/msvcrt.def
    ${PROJECT_SOURCE_DIR}/platform/windows/client/msvcrt.def
    ${PROJECT_SOURCE_DIR}/cmake/client-def.cmake
  COMMENT "Import library msvcrt.lib for clients"
  VERBATIM)
set(ZUBCPRT_CLIENT_IMPORT_LIBS ${client_lib} ${PROJECT_BINARY_DIR}/imports/kernel32.lib)
# What the kit installs in lib/imports: those libraries and their definitions.
set(ZUBCPRT_CLIENT_IMPORTS ${ZUBCPRT_CLIENT_IMPORT_LIBS} ${client_def}
  ${PROJECT_SOURCE_DIR}/platform/windows/kernel32.def)
add_custom_target(zubcprt_import_libs DEPENDS ${ZUBCPRT_IMPORT_LIBS} ${client_lib})

set(ZUBCPRT_MODULE_DEF ${PROJECT_BINARY_DIR}/ZUBCPRT.def)
zubcprt_surface_list(def ${ZUBCPRT_MODULE_DEF})

# Inside the module its declarations carry no dllimport, nor dllexport: the module
# definition alone picks the exports.
target_compile_definitions(zubcprt_objects PRIVATE ZUBCPRT_BUILDING_MODULE)
# Object files without time stamps, so that a build can be repeated bit for bit;
# and no destructor made an alias of another that does the same (a class with no
# data of its own would otherwise export its base's destructor as its own), so
# that, with the linker folding nothing either, every export has its own address.
target_compile_options(zubcprt_objects PRIVATE /Brepro "SHELL:-Xclang -mno-constructor-aliases")
# What every module needs a copy of, the test modules too: the type_info that the
# type descriptors name (defined without RTTI of its own) and the load configuration.
set(ZUBCPRT_MODULE_TYPE_INFO ${PROJECT_SOURCE_DIR}/platform/windows/support.cpp)
set(ZUBCPRT_MODULE_SUPPORT ${ZUBCPRT_MODULE_TYPE_INFO}
  ${PROJECT_SOURCE_DIR}/platform/windows/load_config.cpp)
set_source_files_properties(${ZUBCPRT_MODULE_TYPE_INFO} PROPERTIES COMPILE_OPTIONS /GR-)

# The module goes into a directory of its own, where test modules that import it
# are put beside it.
set(ZUBCPRT_MODULE_DIR ${PROJECT_BINARY_DIR}/bin)
set(ZUBCPRT_MODULE_MAP ${PROJECT_BINARY_DIR}/ZUBCPRT.map)
target_sources(zubcprt PRIVATE ${ZUBCPRT_MODULE_DEF})
# The image version is the project's major and minor version.
set_target_properties(zubcprt PROPERTIES OUTPUT_NAME ZUBCPRT PREFIX "" IMPORT_PREFIX ""
  RUNTIME_OUTPUT_DIRECTORY ${ZUBCPRT_MODULE_DIR}
  VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
target_link_libraries(zubcprt PRIVATE ${ZUBCPRT_IMPORT_LIBS})
add_dependencies(zubcprt zubcprt_import_libs)
# The entry point is the module's own; the handler table, address-space layout
# randomisation and non-executable data are switched on explicitly; /Brepro
# gives the image a time stamp made from its contents. No identical-code
# folding: every exported function keeps an address of its own. The subsystem
# version is Windows Vista's, 6.0, the first whose msvcrt.dll exports the
# __CxxFrameHandler3 the module imports. The map names what the image holds, for
# the checks.
target_link_options(zubcprt PRIVATE
  /entry:DllMain /safeseh /dynamicbase /nxcompat /Brepro /opt:ref /opt:noicf
  /subsystem:windows,6.0
  /map:${ZUBCPRT_MODULE_MAP})

# What a client module needs besides ZUBCPRT.lib when it is built, as here,
# without the platform's C runtime libraries: a static library with the DLL entry
# point, the type_info table and the load configuration with its SafeSEH table,
# and the import libraries of the C runtime and the system that the compiler's
# and the library's code call, and the client's own output. The kit installs
# them; zubcprt::client_support brings them all.
add_library(zubcprt_client_support STATIC ${PROJECT_SOURCE_DIR}/platform/windows/client/entry.cpp
  ${ZUBCPRT_MODULE_SUPPORT})
set_target_properties(zubcprt_client_support PROPERTIES EXPORT_NAME client_support
  OUTPUT_NAME zubcprt_client ARCHIVE_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lib)
target_compile_options(zubcprt_client_support PRIVATE /Brepro)
foreach(lib IN LISTS ZUBCPRT_CLIENT_IMPORT_LIBS)
  get_filename_component(name ${lib} NAME)
  target_link_libraries(zubcprt_client_support INTERFACE
    $<BUILD_INTERFACE:${lib}> $<INSTALL_INTERFACE:$<INSTALL_PREFIX>/${CMAKE_INSTALL_LIBDIR}/imports/${name}>)
endforeach()
# Catching needs the handler table: the loader, like the system, refuses handlers
# of an image without one.
target_link_options(zubcprt_client_support INTERFACE /safeseh)
add_dependencies(zubcprt_client_support zubcprt_import_libs)
