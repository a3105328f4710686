# SPDX-License-Identifier: MIT
# Checks an installed numeric library as the target's C compiler reads the installed
# qodx4471_numeric.h: the static library's only global symbols are the functions the header
# declares, and the shared library exports exactly those. On Linux each export carries the
# symbol version QODX4471_<major>, the library its soname and the two links of the usual
# chain; on Windows the DLL imports nothing but KERNEL32 and its import libraries and
# module definition file lie beside the static library.
#
#   cmake -DCOMPILER=<cc> -DNM=<nm> -DOBJDUMP=<objdump> -DREADELF=<readelf>
#         -DPREFIX=<installed prefix> -DPLATFORM=linux|windows -DVERSION=<major.minor>
#         -P check_symbols.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/mcn_numeric_api.cmake)
mcn_numeric_api("${COMPILER}" "${PREFIX}/include/qodx4471_numeric.h" _api "${PREFIX}/include")
mcn_check_globals("${NM}" "${PREFIX}/lib/libqodx4471_numeric.a" ${_api})
message(STATUS "global symbols of the installed library: ${_api}")

function(fail)
  string(JOIN "" _text ${ARGN})
  message(FATAL_ERROR "${_text}")
endfunction()

# Compares two lists as sets; names what one has and the other lacks.
function(expect_same_names what got want)
  set(_extra ${got})
  set(_missing ${want})
  list(REMOVE_ITEM _extra ${want})
  list(REMOVE_ITEM _missing ${got})
  if(_extra OR _missing)
    fail("${what}: more than the header declares: [${_extra}]; missing: [${_missing}]")
  endif()
endfunction()

string(REGEX MATCH "^[0-9]+" _major "${VERSION}")
if(PLATFORM STREQUAL "linux")
  set(_lib ${PREFIX}/lib/libqodx4471_numeric.so)
  foreach(_pair "${_lib}|libqodx4471_numeric.so.${_major}"
      "${_lib}.${_major}|libqodx4471_numeric.so.${VERSION}")
    string(REPLACE "|" ";" _pair "${_pair}")
    list(GET _pair 0 _link)
    list(GET _pair 1 _target)
    if(NOT IS_SYMLINK "${_link}")
      fail("${_link} is not a symbolic link")
    endif()
    file(READ_SYMLINK "${_link}" _points_to)
    if(NOT _points_to STREQUAL _target)
      fail("${_link} points to ${_points_to}, not ${_target}")
    endif()
  endforeach()
  set(_file ${_lib}.${VERSION})
  execute_process(COMMAND "${READELF}" -d "${_file}" OUTPUT_VARIABLE _dynamic
    COMMAND_ERROR_IS_FATAL ANY)
  if(NOT _dynamic MATCHES "\\(SONAME\\) +Library soname: \\[libqodx4471_numeric\\.so\\.${_major}\\]")
    fail("${_file} has no soname libqodx4471_numeric.so.${_major}")
  endif()
  # The defined dynamic symbols (a section index, not UND), as "FUNC 13 name@@version".
  execute_process(COMMAND "${READELF}" --dyn-syms --wide "${_file}" OUTPUT_VARIABLE _syms
    COMMAND_ERROR_IS_FATAL ANY)
  string(REPLACE "\n" ";" _syms "${_syms}")
  set(_exported "")
  set(_node QODX4471_${_major})
  foreach(_line IN LISTS _syms)
    if(NOT _line MATCHES "^ *[0-9]+: [0-9a-f]+ +[0-9]+ ([A-Z]+) +([A-Z]+) +[A-Z]+ +([A-Z0-9]+) (.*)$"
        OR CMAKE_MATCH_3 STREQUAL "UND" OR CMAKE_MATCH_2 STREQUAL "LOCAL")
      continue()
    endif()
    set(_what "${CMAKE_MATCH_1} ${CMAKE_MATCH_3} ${CMAKE_MATCH_4}")
    if(_what MATCHES "^OBJECT ABS ${_node}(@@${_node})?$")
      continue()  # the version node itself (LLVM's readelf prints it with its version)
    elseif(_what MATCHES "^FUNC [0-9]+ ([A-Za-z0-9_]+)@@${_node}$")
      list(APPEND _exported ${CMAKE_MATCH_1})
    else()
      fail("${_file} exports '${_what}', not a function of version ${_node}")
    endif()
  endforeach()
  expect_same_names("${_file}" "${_exported}" "${_api}")
else()
  set(_file ${PREFIX}/bin/qodx4471_numeric.dll)
  foreach(_beside libqodx4471_numeric.dll.a qodx4471_numeric.lib qodx4471_numeric.def)
    if(NOT EXISTS ${PREFIX}/lib/${_beside})
      fail("no lib/${_beside} beside the static library")
    endif()
  endforeach()
  execute_process(COMMAND "${OBJDUMP}" -p "${_file}" OUTPUT_VARIABLE _headers
    COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]+" _imports "${_headers}")
  if(NOT _imports STREQUAL "DLL Name: KERNEL32.dll")
    fail("${_file} imports from [${_imports}], not from KERNEL32 alone")
  endif()
  # The names of the export table: the lines after its heading, "[   0] mcn_power".
  string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" _table "${_headers}")
  string(REGEX MATCHALL "\t\\[ *[0-9]+\\] [A-Za-z0-9_]+" _rows "${_table}")
  set(_exported "")
  foreach(_row IN LISTS _rows)
    string(REGEX REPLACE ".*\\] " "" _name "${_row}")
    list(APPEND _exported ${_name})
  endforeach()
  expect_same_names("${_file}" "${_exported}" "${_api}")
  file(STRINGS "${PREFIX}/lib/qodx4471_numeric.def" _def REGEX "^ +[A-Za-z0-9_]+$")
  list(TRANSFORM _def STRIP)
  expect_same_names("lib/qodx4471_numeric.def" "${_def}" "${_api}")
endif()
message(STATUS "exports of ${_file}: exactly those")
