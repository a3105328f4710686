# SPDX-License-Identifier: MIT
# Build-dependent fields of the identification records.
#
# Every value is a cache variable with a default. Their forms are module/id_forms.hpp's,
# which the records' build checks with static_assert and mcn info with the same code: a
# field that breaks its form stops the build of module/id_records.cpp with a message
# naming the variable (tests/module/check_build_config.sh tries each rule's edges). This
# file only feeds the values, into ${PROJECT_BINARY_DIR}/generated/mcn/build_config.hpp
# (constexpr data only).

if(MCN_WINDOWS)
  set(_mcn_platform_default "win64")
else()
  set(_mcn_platform_default "lnx64")
endif()

set(MCN_RELEASE_TEXT "${PROJECT_VERSION}" CACHE STRING "Short release text (image_information.release_text)")
set(MCN_MODULE_VERSION_TEXT "4.71" CACHE STRING "Text returned by module_version")
set(MCN_RELEASE_ID "V4471.0.1.20261222" CACHE STRING
  "Release identifier ending in a four-digit year's date (version_record.release_id)")
set(MCN_RELEASE_ID_SHORT "V4471.0.1.261222" CACHE STRING
  "The same release identifier ending in a two-digit year's date (image_information.release_id)")
set(MCN_BUILD_STREAM "mathcore/rel47" CACHE STRING "Build stream (version_record.build_stream)")
set(MCN_BUILD_CODE "b4471/01" CACHE STRING "First build code (version_record.build_code)")
set(MCN_BUILD_CODE_LONG "x64-release/4471-01" CACHE STRING
  "Second build code (version_record.build_code_long)")
set(MCN_PLATFORM_CODE "${_mcn_platform_default}" CACHE STRING
  "Platform code (version_record.platform_code)")
set(MCN_LEGAL_NOTICE " Copyright (c) 2026 The mcn developers. Licensed under the MIT License." CACHE STRING
  "Legal notice (image_information.legal_notice)")
# The values become C++ string literals.
foreach(_var MCN_RELEASE_TEXT MCN_MODULE_VERSION_TEXT MCN_RELEASE_ID MCN_RELEASE_ID_SHORT
    MCN_BUILD_STREAM MCN_BUILD_CODE MCN_BUILD_CODE_LONG MCN_PLATFORM_CODE MCN_LEGAL_NOTICE)
  if("${${_var}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${_var} must not contain a double quote or a backslash.")
  endif()
endforeach()

# Build time: SOURCE_DATE_EPOCH when set (reproducible builds), else the configure time.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(MCN_BUILD_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT MCN_BUILD_EPOCH MATCHES "^[0-9]+$")
    message(FATAL_ERROR "SOURCE_DATE_EPOCH = \"${MCN_BUILD_EPOCH}\" is not a count of seconds.")
  endif()
else()
  string(TIMESTAMP MCN_BUILD_EPOCH "%s" UTC)
endif()
if(MCN_BUILD_EPOCH GREATER 4294967295)
  message(FATAL_ERROR "The build time ${MCN_BUILD_EPOCH} does not fit the record's 32-bit count.")
endif()

# The texts use the build machine's local time zone (TZ honoured), so GNU date writes them.
find_program(MCN_DATE_COMMAND date REQUIRED)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${MCN_DATE_COMMAND} -d "@${MCN_BUILD_EPOCH}" "+%a %b %e %H:%M:%S %Z %Y"
  OUTPUT_VARIABLE MCN_BUILD_TIME_TEXT OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _rc)
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${MCN_DATE_COMMAND} -d "@${MCN_BUILD_EPOCH}" "+%b %e %Y"
  OUTPUT_VARIABLE MCN_BUILD_DATE_TEXT OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${MCN_DATE_COMMAND} cannot write the build time ${MCN_BUILD_EPOCH} as a text.")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.hpp.in
  ${PROJECT_BINARY_DIR}/generated/mcn/build_config.hpp @ONLY)
message(STATUS "mcn: build time ${MCN_BUILD_EPOCH} = ${MCN_BUILD_TIME_TEXT}")
