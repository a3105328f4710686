# SPDX-License-Identifier: MIT
# Cross toolchain: 64-bit Windows with mingw-w64 (posix thread model); programs run under Wine.
# It builds this tree (the windows presets) and ships in the Windows package, for hosts:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/qodx4471/mingw-w64-x86_64.cmake
#         -Dqodx4471_DIR=<package>/lib/cmake/qodx4471 ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(MCN_MINGW_PREFIX x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${MCN_MINGW_PREFIX}-gcc-posix ${MCN_MINGW_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MCN_MINGW_PREFIX}-g++-posix ${MCN_MINGW_PREFIX}-g++ REQUIRED)
set(CMAKE_ASM_COMPILER ${CMAKE_C_COMPILER})
find_program(CMAKE_RC_COMPILER NAMES ${MCN_MINGW_PREFIX}-windres)
find_program(MCN_OBJDUMP NAMES ${MCN_MINGW_PREFIX}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${MCN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MCN_WINE NAMES wine wine64)
if(MCN_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MCN_WINE})
endif()
# Programs and a host's own DLLs carry the mingw runtime (libgcc, libstdc++, winpthread)
# inside them, so they run under Wine and on Windows with nothing beside them but what
# they load themselves; linked against the runtime's DLLs instead, a program that does not
# find them beside itself, or that loads a DLL which does not, exits with code 53 before
# main or fails to load it. A host that ships those DLLs itself turns this off with
# -DQODX4471_STATIC_RUNTIME=OFF. No link time in the header, so equal inputs give
# byte-identical files (mcn.exe ships).
if(NOT DEFINED QODX4471_STATIC_RUNTIME OR QODX4471_STATIC_RUNTIME)
  set(_mcn_runtime_link "-static")
else()
  set(_mcn_runtime_link "")
endif()
foreach(_kind EXE SHARED MODULE)
  set(CMAKE_${_kind}_LINKER_FLAGS_INIT "${_mcn_runtime_link} -Wl,--no-insert-timestamp")
endforeach()
