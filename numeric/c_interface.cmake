# qodx4471::numeric, the installed static library: the C interface of qodx4471_numeric.h and
# every object it needs (the numeric routines and their variant cap, power_array and
# log_array, the math error support with its hooks and call-out thunk, the exception
# raising), so a C program links this one library.
#
# The library holds one object, partially linked from all of them, in which only the
# functions the header declares stay global (cmake/mcn_localize.cmake). A program that
# links it keeps its own globals whatever their names, and ours keep their meaning.
if(MCN_WINDOWS)
  set(_c_interface c_interface.cpp)
else()
  set(_c_interface c_interface.cpp c_interface_posix.cpp)
endif()
add_library(mcn_numeric_whole STATIC ${_c_interface})
foreach(_lib mcn_numeric mcn_variant_cap mcn_power_array mcn_log_array mcn_matherror mcn_module
    mcn_platform)
  target_sources(mcn_numeric_whole PRIVATE $<TARGET_OBJECTS:${_lib}>)
endforeach()
target_include_directories(mcn_numeric_whole PRIVATE ${PROJECT_SOURCE_DIR}
  ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(mcn_numeric_whole PRIVATE qodx4471_host mcn_core_flags)

if(MCN_WINDOWS)
  set(_elf OFF)
else()
  set(_elf ON)
endif()
set(_object ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric${CMAKE_C_OUTPUT_EXTENSION})
add_custom_command(OUTPUT ${_object}
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_C_COMPILER} -DOBJCOPY=${CMAKE_OBJCOPY}
          -DNM=${CMAKE_NM} -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include
          -DGENERATED_INCLUDE_DIR=${PROJECT_BINARY_DIR}/generated/include
          -DINPUT=$<TARGET_FILE:mcn_numeric_whole> -DOUTPUT=${_object} -DELF=${_elf}
          -P ${PROJECT_SOURCE_DIR}/cmake/mcn_localize.cmake
  DEPENDS mcn_numeric_whole ${PROJECT_SOURCE_DIR}/cmake/mcn_localize.cmake
          ${PROJECT_SOURCE_DIR}/cmake/mcn_numeric_api.cmake
          ${PROJECT_SOURCE_DIR}/include/qodx4471_numeric.h
  COMMENT "Localising the numeric library's internal symbols" VERBATIM)
add_library(qodx4471_numeric STATIC ${_object})
set_target_properties(qodx4471_numeric PROPERTIES LINKER_LANGUAGE C)
add_library(qodx4471::numeric ALIAS qodx4471_numeric)
target_link_libraries(qodx4471_numeric PUBLIC qodx4471_host)
if(MCN_WINDOWS)
  # RaiseException
  target_link_libraries(qodx4471_numeric INTERFACE kernel32)
endif()
