# SPDX-License-Identifier: MIT
# Cross toolchain: 64-bit ARM Linux with Debian's g++-aarch64-linux-gnu; programs run under
# qemu-aarch64 (user mode) with the target's libraries from the cross toolchain's root.
# It builds this tree (the linux-aarch64 presets) and ships in the aarch64 package, for hosts:
#   cmake -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/qodx4471/aarch64-linux-gnu.cmake
#         -Dqodx4471_DIR=<package>/lib/cmake/qodx4471 ...
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MCN_CROSS_PREFIX aarch64-linux-gnu)
find_program(CMAKE_C_COMPILER NAMES ${MCN_CROSS_PREFIX}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${MCN_CROSS_PREFIX}-g++ REQUIRED)
set(CMAKE_ASM_COMPILER ${CMAKE_C_COMPILER})
set(CMAKE_FIND_ROOT_PATH /usr/${MCN_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(MCN_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(MCN_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MCN_QEMU_AARCH64} -L /usr/${MCN_CROSS_PREFIX})
endif()
