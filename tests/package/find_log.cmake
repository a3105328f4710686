# SPDX-License-Identifier: MIT
# Given as CMAKE_PROJECT_TOP_LEVEL_INCLUDES: writes the name of every package the configure
# looks for, one a line, to the file $ENV{MCN_FIND_LOG}, and then looks for it as usual.
macro(mcn_log_find_package method name)
  file(APPEND "$ENV{MCN_FIND_LOG}" "${name}\n")
  find_package(${name} ${ARGN} BYPASS_PROVIDER)
endmacro()
cmake_language(SET_DEPENDENCY_PROVIDER mcn_log_find_package SUPPORTED_METHODS FIND_PACKAGE)
