# qodx4471::numeric, the installed static library: the C interface of qodx4471_numeric.h and
# every object it needs (the numeric routines and their variant cap, power_array and
# log_array, the math error support with its hooks and call-out thunk, the exception
# raising), so a C program links this one library.
if(MCN_WINDOWS)
  set(_c_interface c_interface.cpp)
else()
  set(_c_interface c_interface.cpp c_interface_posix.cpp)
endif()
add_library(qodx4471_numeric STATIC ${_c_interface})
foreach(_lib mcn_numeric mcn_variant_cap mcn_power_array mcn_log_array mcn_matherror mcn_module
    mcn_platform)
  target_sources(qodx4471_numeric PRIVATE $<TARGET_OBJECTS:${_lib}>)
endforeach()
add_library(qodx4471::numeric ALIAS qodx4471_numeric)
target_include_directories(qodx4471_numeric PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(qodx4471_numeric PUBLIC qodx4471_host
  PRIVATE $<BUILD_INTERFACE:mcn_core_flags>)
if(MCN_WINDOWS)
  # RaiseException
  target_link_libraries(qodx4471_numeric INTERFACE kernel32)
endif()
