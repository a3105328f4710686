# SPDX-License-Identifier: MIT
# The functions qodx4471_numeric.h declares for one target system, read from the header
# itself as that system's C compiler preprocesses it: the list of names the installed
# library may define as global symbols. Used when the library is built and when a test
# checks the installed file, so the two always agree with the header.
#
#   mcn_numeric_api(<C compiler> <header> <output variable> <include folder>...)
function(mcn_numeric_api compiler header out_var)
  set(_includes "")
  foreach(_dir IN LISTS ARGN)
    list(APPEND _includes -I${_dir})
  endforeach()
  execute_process(COMMAND ${compiler} -E -P ${_includes} ${header}
    OUTPUT_VARIABLE _text RESULT_VARIABLE _rc ERROR_VARIABLE _err)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "cannot preprocess qodx4471_numeric.h with ${compiler}: ${_err}")
  endif()
  # One declaration starts a line: a return type, then the name and its parameter list.
  # Typedefs of function types name no symbol.
  string(REPLACE ";" "," _text "${_text}")
  # The export attribute (default visibility on ELF) goes before the return type.
  string(REGEX REPLACE "__attribute__ *\\(\\(__visibility__ *\\(\"default\"\\)\\)\\) *" "" _text
    "${_text}")
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_names "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^typedef ")
      continue()
    endif()
    if(_line MATCHES "^ *[A-Za-z_][A-Za-z0-9_ ]*[ *]+(mcn_[A-Za-z0-9_]+) *\\(")
      list(APPEND _names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  if(NOT _names)
    message(FATAL_ERROR "qodx4471_numeric.h declares no function that ${compiler} sees")
  endif()
  set(${out_var} ${_names} PARENT_SCOPE)
endfunction()

# Stops with a message unless the global symbols that <file> defines are exactly <names>.
#
#   mcn_check_globals(<nm> <file> <names>...)
function(mcn_check_globals nm file)
  execute_process(COMMAND "${nm}" -g --defined-only "${file}" OUTPUT_VARIABLE _nm
    RESULT_VARIABLE _rc)
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "${nm} cannot read ${file}")
  endif()
  string(REPLACE "\n" ";" _nm_lines "${_nm}")
  set(_defined "")
  foreach(_line IN LISTS _nm_lines)
    if(_line MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
      if(NOT CMAKE_MATCH_2 IN_LIST ARGN)
        message(FATAL_ERROR "${file} defines ${CMAKE_MATCH_2} (${CMAKE_MATCH_1}) as a global "
          "symbol, which qodx4471_numeric.h does not declare")
      endif()
      list(APPEND _defined ${CMAKE_MATCH_2})
    endif()
  endforeach()
  foreach(_name IN LISTS ARGN)
    if(NOT _name IN_LIST _defined)
      message(FATAL_ERROR "qodx4471_numeric.h declares ${_name}, which ${file} does not define")
    endif()
  endforeach()
endfunction()
