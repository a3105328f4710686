# SPDX-License-Identifier: MIT
# qodx4471::numeric, the installed static library: the C interface of qodx4471_numeric.h
# (numeric/c_interface.cmake) and every object it needs (the numeric routines and their
# variant cap, power_array and log_array, the math error support with its hooks and
# call-out thunk, the exception raising), so a C program links this one library.
#
# The library holds one object, partially linked from all of them, in which only the
# functions the header declares stay global (cmake/mcn_localize.cmake). A program that
# links it keeps its own globals whatever their names, and ours keep their meaning.
#
# qodx4471::numeric_shared is the same object as a shared library, exporting those functions
# and nothing else: libqodx4471_numeric.so.4 (soname, symbol version QODX4471_4), or
# qodx4471_numeric.dll with its import libraries for mingw-w64 (libqodx4471_numeric.dll.a)
# and for MSVC-ABI linkers (qodx4471_numeric.lib), both from qodx4471_numeric.def. Every
# part of a process that links it shares one copy of the state, the exception handler of
# mcn_set_exception_handler included.
add_library(mcn_numeric_whole STATIC)
foreach(_lib mcn_c_interface mcn_numeric mcn_variant_cap mcn_power_array mcn_log_array
    mcn_matherror mcn_module mcn_platform)
  target_sources(mcn_numeric_whole PRIVATE $<TARGET_OBJECTS:${_lib}>)
endforeach()
set_target_properties(mcn_numeric_whole PROPERTIES LINKER_LANGUAGE CXX)

if(MCN_WINDOWS)
  set(_elf OFF)
else()
  set(_elf ON)
endif()
set(_object ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric${CMAKE_C_OUTPUT_EXTENSION})
set(MCN_NUMERIC_SOVERSION ${PROJECT_VERSION_MAJOR})
if(MCN_WINDOWS)
  set(_exports ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric.def)
  set(_shared_name qodx4471_numeric.dll)
else()
  set(_exports ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric.map)
  set(_shared_name QODX4471_${MCN_NUMERIC_SOVERSION})
endif()
add_custom_command(OUTPUT ${_object} ${_exports}
  COMMAND ${CMAKE_COMMAND} -DCOMPILER=${CMAKE_C_COMPILER} -DOBJCOPY=${CMAKE_OBJCOPY}
          -DNM=${CMAKE_NM} -DINCLUDE_DIR=${PROJECT_SOURCE_DIR}/include
          -DGENERATED_INCLUDE_DIR=${PROJECT_BINARY_DIR}/generated/include
          -DINPUT=$<TARGET_FILE:mcn_numeric_whole> -DOUTPUT=${_object} -DELF=${_elf}
          -DEXPORTS=${_exports} -DSHARED_NAME=${_shared_name}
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

add_library(qodx4471_numeric_shared SHARED ${_object})
add_library(qodx4471::numeric_shared ALIAS qodx4471_numeric_shared)
target_link_libraries(qodx4471_numeric_shared PUBLIC qodx4471_host)
set_target_properties(qodx4471_numeric_shared PROPERTIES OUTPUT_NAME qodx4471_numeric
  LINKER_LANGUAGE C VERSION ${PROJECT_VERSION} SOVERSION ${MCN_NUMERIC_SOVERSION}
  LINK_DEPENDS ${_exports})
if(MCN_WINDOWS)
  # Like the module: our own entry point, no C runtime, nothing but KERNEL32, no timestamp.
  # The version resource names the release, as the image version in the header does.
  enable_language(RC)
  string(STRIP "${MCN_LEGAL_NOTICE}" _legal_notice)
  configure_file(qodx4471_numeric.rc.in
    ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric.rc @ONLY)
  target_sources(qodx4471_numeric_shared PRIVATE dll_main.cpp
    ${_exports} ${CMAKE_CURRENT_BINARY_DIR}/qodx4471_numeric.rc)
  target_link_libraries(qodx4471_numeric_shared PRIVATE mcn_core_flags kernel32)
  target_link_options(qodx4471_numeric_shared PRIVATE -nostdlib -nostartfiles
    -Wl,--entry,mcn_dll_entry -Wl,--no-insert-timestamp -Wl,--disable-auto-import
    -Wl,--build-id=none)
  set_target_properties(qodx4471_numeric_shared PROPERTIES PREFIX "")

  # The import library of MSVC's form, for link.exe and lld-link: LLVM's dlltool writes
  # the short import form MSVC writes itself; binutils' is the fallback.
  find_program(MCN_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 x86_64-w64-mingw32-dlltool
    REQUIRED)
  # Both are installed beside the import library (mcn_install.cmake).
  set(MCN_NUMERIC_MSVC_IMPLIB ${PROJECT_BINARY_DIR}/qodx4471_numeric.lib CACHE INTERNAL "")
  set(MCN_NUMERIC_DEF ${_exports} CACHE INTERNAL "")
  add_custom_command(OUTPUT ${MCN_NUMERIC_MSVC_IMPLIB}
    COMMAND ${MCN_DLLTOOL} -m i386:x86-64 -d ${_exports} -D qodx4471_numeric.dll
            -l ${MCN_NUMERIC_MSVC_IMPLIB}
    DEPENDS ${_exports} COMMENT "Writing the MSVC import library of qodx4471_numeric.dll"
    VERBATIM)
  add_custom_target(qodx4471_numeric_msvc_implib ALL DEPENDS ${MCN_NUMERIC_MSVC_IMPLIB})
else()
  target_link_options(qodx4471_numeric_shared PRIVATE -Wl,--version-script=${_exports}
    -Wl,--no-undefined -Wl,-z,defs)
endif()
