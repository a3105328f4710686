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
# Programs carry the mingw runtime (libgcc, libstdc++, winpthread) inside them, so they run
# under Wine and on Windows with nothing beside them but the module; linked against the
# runtime's DLLs instead, a program that does not find them beside itself exits with code
# 53 before main. A host that ships those DLLs itself turns this off with
# -DQODX4471_STATIC_RUNTIME=OFF. No link time in the header, so equal inputs give
# byte-identical programs (mcn.exe ships).
if(NOT DEFINED QODX4471_STATIC_RUNTIME OR QODX4471_STATIC_RUNTIME)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")
else()
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-Wl,--no-insert-timestamp")
endif()
