# SPDX-License-Identifier: MIT
# Runs the mcn tool once and checks its exit status and, optionally, its output.
#
#   cmake -DTOOL=<mcn> [-DEMULATOR=<wine-run>] -DARGS=<a|b|...> -DEXPECT_RC=<n>
#         [-DINPUT=<file for stdin>] [-DEXPECT_STDOUT=<file>] [-DEXPECT_STDOUT_MATCH=<regex>]
#         [-DEXPECT_STDERR_MATCH=<regex>] [-DEXPECT_NO_FILE=<name>] [-DWORKDIR=<dir>]
#         -P run_tool.cmake
string(REPLACE "|" ";" _args "${ARGS}")
set(_cmd ${TOOL} ${_args})
if(EMULATOR)
  set(_cmd ${EMULATOR} ${_cmd})
endif()
set(_input "")
if(INPUT)
  set(_input INPUT_FILE ${INPUT})
endif()
if(NOT WORKDIR)
  set(WORKDIR .)
endif()
if(EXPECT_NO_FILE)
  file(REMOVE ${WORKDIR}/${EXPECT_NO_FILE})
endif()
execute_process(COMMAND ${_cmd} ${_input} WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT "${rc}" STREQUAL "${EXPECT_RC}")
  message(FATAL_ERROR "exit status ${rc}, expected ${EXPECT_RC}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# Both commands end lines in LF alone on every platform, messages included.
foreach(_stream out err)
  string(FIND "${${_stream}}" "\r" _cr)
  if(NOT _cr EQUAL -1)
    message(FATAL_ERROR "std${_stream} holds a CR:\n${${_stream}}")
  endif()
endforeach()
if(EXPECT_STDOUT)
  file(READ ${EXPECT_STDOUT} want)
  if(NOT out STREQUAL want)
    file(WRITE ${WORKDIR}/run_tool_actual.txt "${out}")
    execute_process(COMMAND diff -u ${EXPECT_STDOUT} ${WORKDIR}/run_tool_actual.txt
      OUTPUT_VARIABLE diff)
    message(FATAL_ERROR "output differs from ${EXPECT_STDOUT}:\n${diff}")
  endif()
endif()
if(DEFINED EXPECT_STDOUT_MATCH AND NOT out MATCHES "${EXPECT_STDOUT_MATCH}")
  message(FATAL_ERROR "stdout does not match ${EXPECT_STDOUT_MATCH}:\n${out}")
endif()
if(DEFINED EXPECT_STDERR_MATCH AND NOT err MATCHES "${EXPECT_STDERR_MATCH}")
  message(FATAL_ERROR "stderr does not match ${EXPECT_STDERR_MATCH}:\n${err}")
endif()
if(EXPECT_NO_FILE AND EXISTS ${WORKDIR}/${EXPECT_NO_FILE})
  file(REMOVE ${WORKDIR}/${EXPECT_NO_FILE})
  message(FATAL_ERROR "the run left ${EXPECT_NO_FILE} behind: the file's code ran")
endif()
