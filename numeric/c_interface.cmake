# SPDX-License-Identifier: MIT
# The C interface of qodx4471_numeric.h, compiled like the core; products/numeric.cmake
# assembles the installed libraries from it and the objects it calls.
if(MCN_WINDOWS)
  mcn_core_library(mcn_c_interface c_interface.cpp)
else()
  mcn_core_library(mcn_c_interface c_interface.cpp c_interface_posix.cpp)
endif()
