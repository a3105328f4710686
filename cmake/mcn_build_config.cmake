# Build-dependent fields of the identification records.
#
# Every value is a cache variable with a default and is checked against the form the
# records give it; configure stops with a message naming the variable when one breaks it.
# The forms are those mcn info holds a built module to (tools/info_forms.cpp): configure
# cannot run target code in a cross build, so they are restated here, and a change to one
# side is a change to both (tests/module/check_build_config.sh tries each rule's edges).
# The result is ${PROJECT_BINARY_DIR}/generated/mcn/build_config.hpp, constexpr data only.

if(MCN_WINDOWS)
  set(_mcn_platform_default "win64")
else()
  set(_mcn_platform_default "lnx64")
endif()

set(MCN_RELEASE_TEXT "${PROJECT_VERSION}" CACHE STRING "Short release text: digit, point, two digits")
set(MCN_MODULE_VERSION_TEXT "4.71" CACHE STRING "Text returned by module_version: digit, point, two digits")
set(MCN_RELEASE_ID "V4471.0.1.20261222" CACHE STRING
  "Release identifier, four-digit-year form: 18 characters (digits, points, capitals) ending in YYYYMMDD")
set(MCN_RELEASE_ID_SHORT "V4471.0.1.261222" CACHE STRING
  "Release identifier, two-digit-year form: the same release ending in YYMMDD, at most 19 characters")
set(MCN_BUILD_STREAM "mathcore/rel47" CACHE STRING "Build stream: two names joined by a slash, 14 characters")
set(MCN_BUILD_CODE "b4471/01" CACHE STRING "First build code: 8 characters (letters, digits, /)")
set(MCN_BUILD_CODE_LONG "x64-release/4471-01" CACHE STRING
  "Second build code: 19 characters (letters, digits, -, /)")
set(MCN_PLATFORM_CODE "${_mcn_platform_default}" CACHE STRING
  "Platform code: 5 characters (lower-case letters, digits)")
set(MCN_LEGAL_NOTICE " Copyright (c) 2026 The mcn developers. Licensed under the MIT License." CACHE STRING
  "Legal notice: one line of printable ASCII that begins with a blank")

function(_mcn_require name value regex what)
  if(NOT value MATCHES "${regex}")
    message(FATAL_ERROR "${name} = \"${value}\" is not valid: it must be ${what}.")
  endif()
endfunction()

_mcn_require(MCN_RELEASE_TEXT "${MCN_RELEASE_TEXT}" "^[0-9]\\.[0-9][0-9]$" "one digit, a point and two digits")
# The release text names the project's release, which the headers' version macros and the
# package version carry too.
if(MCN_RELEASE_TEXT MATCHES "^[0-9]\\.[0-9][0-9]$" AND NOT MCN_RELEASE_TEXT STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "MCN_RELEASE_TEXT = \"${MCN_RELEASE_TEXT}\" is not valid: it must be the project "
    "version ${PROJECT_VERSION}, which the headers and the package carry.")
endif()
_mcn_require(MCN_MODULE_VERSION_TEXT "${MCN_MODULE_VERSION_TEXT}" "^[0-9]\\.[0-9][0-9]$"
  "one digit, a point and two digits")
_mcn_require(MCN_RELEASE_ID "${MCN_RELEASE_ID}" "^[0-9.A-Z]*[0-9][0-9][0-9][0-9][0-1][0-9][0-3][0-9]$"
  "digits, points and capital letters ending in a date YYYYMMDD")
string(LENGTH "${MCN_RELEASE_ID}" _len)
if(NOT _len EQUAL 18)
  message(FATAL_ERROR "MCN_RELEASE_ID = \"${MCN_RELEASE_ID}\" is not valid: it must be 18 characters long, not ${_len}.")
endif()
_mcn_require(MCN_RELEASE_ID_SHORT "${MCN_RELEASE_ID_SHORT}" "^[0-9.A-Z]*[0-9][0-9][0-1][0-9][0-3][0-9]$"
  "digits, points and capital letters ending in a date YYMMDD")
string(LENGTH "${MCN_RELEASE_ID_SHORT}" _len)
if(_len GREATER 19)
  message(FATAL_ERROR "MCN_RELEASE_ID_SHORT = \"${MCN_RELEASE_ID_SHORT}\" is not valid: it has ${_len} characters, at most 19 are allowed.")
endif()
# Both identifiers name one release: the same text before the date, and the same date.
string(SUBSTRING "${MCN_RELEASE_ID}" 0 10 _long_prefix)
string(SUBSTRING "${MCN_RELEASE_ID}" 12 6 _long_date)
math(EXPR _short_prefix_len "${_len} - 6")
string(SUBSTRING "${MCN_RELEASE_ID_SHORT}" 0 ${_short_prefix_len} _short_prefix)
string(SUBSTRING "${MCN_RELEASE_ID_SHORT}" ${_short_prefix_len} 6 _short_date)
if(NOT _long_prefix STREQUAL _short_prefix OR NOT _long_date STREQUAL _short_date)
  message(FATAL_ERROR "MCN_RELEASE_ID_SHORT = \"${MCN_RELEASE_ID_SHORT}\" and MCN_RELEASE_ID = \"${MCN_RELEASE_ID}\" "
    "do not name the same release: they must differ only in the year's first two digits.")
endif()
# A date of the proleptic Gregorian calendar, as mcn info checks it in the built module.
string(SUBSTRING "${MCN_RELEASE_ID}" 10 4 _year)
string(SUBSTRING "${MCN_RELEASE_ID}" 14 2 _month)
string(SUBSTRING "${MCN_RELEASE_ID}" 16 2 _day)
set(_month_days 31)
if(_month EQUAL 4 OR _month EQUAL 6 OR _month EQUAL 9 OR _month EQUAL 11)
  set(_month_days 30)
elseif(_month EQUAL 2)
  math(EXPR _by4 "${_year} % 4")
  math(EXPR _by100 "${_year} % 100")
  math(EXPR _by400 "${_year} % 400")
  if(_by400 EQUAL 0 OR (_by4 EQUAL 0 AND NOT _by100 EQUAL 0))
    set(_month_days 29)
  else()
    set(_month_days 28)
  endif()
endif()
if(_month LESS 1 OR _month GREATER 12 OR _day LESS 1 OR _day GREATER _month_days)
  message(FATAL_ERROR "MCN_RELEASE_ID = \"${MCN_RELEASE_ID}\" does not end in a valid date.")
endif()
_mcn_require(MCN_BUILD_STREAM "${MCN_BUILD_STREAM}" "^[A-Za-z0-9_.-]+/[A-Za-z0-9_.-]+$" "two names joined by a slash")
string(LENGTH "${MCN_BUILD_STREAM}" _len)
if(NOT _len EQUAL 14)
  message(FATAL_ERROR "MCN_BUILD_STREAM = \"${MCN_BUILD_STREAM}\" is not valid: it must be 14 characters long, not ${_len}.")
endif()
_mcn_require(MCN_BUILD_CODE "${MCN_BUILD_CODE}" "^[A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/][A-Za-z0-9/]$"
  "8 characters of letters, digits and /")
string(LENGTH "${MCN_BUILD_CODE_LONG}" _len)
if(NOT _len EQUAL 19 OR NOT MCN_BUILD_CODE_LONG MATCHES "^[-A-Za-z0-9/]+$")
  message(FATAL_ERROR "MCN_BUILD_CODE_LONG = \"${MCN_BUILD_CODE_LONG}\" is not valid: it must be 19 characters of letters, digits, - and /.")
endif()
_mcn_require(MCN_PLATFORM_CODE "${MCN_PLATFORM_CODE}" "^[a-z0-9][a-z0-9][a-z0-9][a-z0-9][a-z0-9]$"
  "5 characters of lower-case letters and digits")
_mcn_require(MCN_LEGAL_NOTICE "${MCN_LEGAL_NOTICE}" "^ [ -~]*$" "one line of printable ASCII that begins with a blank")
if(MCN_LEGAL_NOTICE MATCHES "[\"\\\\]")
  message(FATAL_ERROR "MCN_LEGAL_NOTICE must not contain a double quote or a backslash.")
endif()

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
if(NOT _rc EQUAL 0 OR NOT MCN_BUILD_TIME_TEXT MATCHES
    "^(Mon|Tue|Wed|Thu|Fri|Sat|Sun) [A-Z][a-z][a-z] [ 1-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-6][0-9] [A-Z][A-Z][A-Z] [0-9][0-9][0-9][0-9]$")
  message(FATAL_ERROR "The build time text \"${MCN_BUILD_TIME_TEXT}\" does not have the 28-character form "
    "'Www Mmm dd hh:mm:ss ZZZ yyyy'; the local time zone (TZ=$ENV{TZ}) needs a three-letter abbreviation.")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/build_config.hpp.in
  ${PROJECT_BINARY_DIR}/generated/mcn/build_config.hpp @ONLY)
message(STATUS "mcn: build time ${MCN_BUILD_EPOCH} = ${MCN_BUILD_TIME_TEXT}")
