# SPDX-License-Identifier: MIT
# Turns the numeric library's objects into one relocatable object whose only global
# symbols are the functions of qodx4471_numeric.h. Everything else (the module's exports,
# math_error_support and its hooks, host_context, the C++ internals, the build's data)
# becomes local to that object, so no name of ours binds to or is bound by a name in the
# program that links the library.
#
#   cmake -DCOMPILER=<cc> -DOBJCOPY=<objcopy> -DNM=<nm> -DINCLUDE_DIR=<dir>
#         -DGENERATED_INCLUDE_DIR=<dir> -DINPUT=<archive> -DOUTPUT=<object> [-DELF=ON]
#         -DEXPORTS=<file> -DSHARED_NAME=<name> -P mcn_localize.cmake
#
# The shared library is linked from the same object and exports the same names, listed in
# EXPORTS: on ELF a version script that gives each the version node SHARED_NAME (and makes
# every other symbol local), on Windows the module definition file of the DLL SHARED_NAME,
# which also makes its import libraries.
#
# The partial link resolves every reference between our objects inside the one object, so
# localising a name cannot leave a reference to it open. On ELF it also dissolves the
# section groups of inline data: a group keeps its signature symbol bindable across
# objects, which would let a program's copy replace ours.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/mcn_numeric_api.cmake)
mcn_numeric_api("${COMPILER}" "${INCLUDE_DIR}/qodx4471_numeric.h" _api "${INCLUDE_DIR}"
  "${GENERATED_INCLUDE_DIR}")

set(_merged "${OUTPUT}.merged")
set(_group_option "")
if(ELF)
  set(_group_option -Wl,--force-group-allocation)
endif()
# Through the compiler driver, so the linker is the one the toolchain links programs with
# (a toolchain's own CMAKE_LINKER may be another, such as lld beside clang).
execute_process(COMMAND "${COMPILER}" -r -nostdlib ${_group_option} -Wl,--whole-archive "${INPUT}"
  -Wl,--no-whole-archive -o "${_merged}" COMMAND_ERROR_IS_FATAL ANY)

string(REPLACE ";" "\n" _keep "${_api}")
file(WRITE "${OUTPUT}.api" "${_keep}\n")
execute_process(COMMAND "${OBJCOPY}" --keep-global-symbols=${OUTPUT}.api "${_merged}"
  "${OUTPUT}.localised" COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE "${_merged}")
# What is left global must be the declared functions, each of them defined. Only a checked
# object takes the output's name, so a failed check never leaves a file that looks built.
mcn_check_globals("${NM}" "${OUTPUT}.localised" ${_api})

list(SORT _api)
if(ELF)
  list(JOIN _api ";\n    " _names)
  set(_exports "${SHARED_NAME} {\n  global:\n    ${_names};\n  local:\n    *;\n};\n")
else()
  list(JOIN _api "\n    " _names)
  set(_exports "LIBRARY ${SHARED_NAME}\nEXPORTS\n    ${_names}\n")
endif()
file(WRITE "${EXPORTS}" "${_exports}")
file(RENAME "${OUTPUT}.localised" "${OUTPUT}")
