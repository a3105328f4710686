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
  string(REPLACE "\n" ";" _lines "${_text}")
  set(_names "")
  foreach(_line IN LISTS _lines)
    if(_line MATCHES "^typedef ")
      continue()
    endif()
    if(_line MATCHES "^[A-Za-z_][A-Za-z0-9_ ]*[ *]+(mcn_[A-Za-z0-9_]+) *\\(")
      list(APPEND _names ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES _names)
  if(NOT _names)
    message(FATAL_ERROR "qodx4471_numeric.h declares no function that ${compiler} sees")
  endif()
  set(${out_var} ${_names} PARENT_SCOPE)
endfunction()
