# SPDX-License-Identifier: BSL-1.0
# The loader's toolchain for the Windows modules it runs: 32-bit Windows
# (i686-pc-windows-msvc) with the LLVM tools alone, clang-cl, lld-link,
# llvm-lib and llvm-dlltool. No C runtime, SDK or system import library is
# involved: a module brings its own entry point and support symbols, declares
# what it uses of the C runtime and the system (include/pel_windows.h), and
# links against import libraries of the loader's stand-ins, made from the
# definitions `peloader --def` prints with LLVM_DLLTOOL (-m i386 -k, stdcall
# names written as Name@N).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=<peloader>/cmake/i686-windows.cmake ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_VERSION 6.0)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(_llvm_hints /usr/lib/llvm-14/bin)
find_program(CMAKE_C_COMPILER NAMES clang-cl clang-cl-14 HINTS ${_llvm_hints} REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES clang-cl clang-cl-14 HINTS ${_llvm_hints} REQUIRED)
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 HINTS ${_llvm_hints} REQUIRED)
find_program(CMAKE_AR NAMES llvm-lib llvm-lib-14 HINTS ${_llvm_hints} REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 HINTS ${_llvm_hints})
find_program(LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 HINTS ${_llvm_hints} REQUIRED)

# The target's ABI without its runtime: no default libraries (/Zl), no
# standard include paths (/X), no stack cookies (/GS-) or probes (/Gs), no
# thread-safe statics or sized deallocation (both need runtime support), and
# no library calls that the compiler invents for known functions.
set(_target_flags "--target=i686-pc-windows-msvc /GS- /Zl /X /Zc:threadSafeInit- /Zc:sizedDealloc- /Gs999999 -fno-builtin")
set(CMAKE_C_FLAGS_INIT "${_target_flags}")
set(CMAKE_CXX_FLAGS_INIT "${_target_flags} /EHsc /GR")
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "/machine:x86 /nodefaultlib /manifest:no")
endforeach()

# Nothing links without the modules' own support code, so compiler checks
# stop at static libraries; and the platform's default system libraries do not
# exist here.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_MSVC_RUNTIME_LIBRARY "")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "No default system libraries")
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "No default system libraries")

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
