# SPDX-License-Identifier: MIT
# Release archives: `cpack` in a build tree (or `cpack --preset linux|windows` and
# `cpack --preset linux-release|windows-release` in the source folder) writes
#   qodx4471-4.71-windows-x86_64.zip     from the windows presets
#   qodx4471-4.71-linux-x86_64.tar.gz    from the linux presets
# and beside it <archive>.sha256, so both archives and their checksums can share a folder.
# The archive holds what `cmake --install` lays out, under one folder named like the archive.
#
# CPack stages the installed files and mcn_archive.py packs them, because the archivers
# built into CPack write entries in the order the file system lists them. Equal inputs
# give byte-identical archives: entries in name order, all dated at the build time of the
# records (SOURCE_DATE_EPOCH when set), owned by 0:0, modes 644 or 755 whatever the umask.
find_package(Python3 COMPONENTS Interpreter)
if(NOT Python3_Interpreter_FOUND)
  message(STATUS "mcn: no Python 3, so cpack makes no release archive")
  return()
endif()

set(CPACK_PACKAGE_NAME qodx4471)
set(CPACK_PACKAGE_VENDOR "The mcn developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "The qodx4471 math module, its headers and the mcn tool")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# One form for both: name, version, system in lower case, processor.
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" _mcn_system)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${_mcn_system})
if(MCN_WINDOWS)
  set(CPACK_MCN_ARCHIVE_SUFFIX .zip)
else()
  set(CPACK_MCN_ARCHIVE_SUFFIX .tar.gz)
endif()
set(MCN_ARCHIVE_FILE ${CPACK_PACKAGE_FILE_NAME}${CPACK_MCN_ARCHIVE_SUFFIX})
set(CPACK_GENERATOR External)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/mcn_package_archive.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/mcn_package_checksums.cmake)
set(CPACK_MCN_PYTHON ${Python3_EXECUTABLE})
set(CPACK_MCN_ARCHIVE_TOOL ${CMAKE_CURRENT_LIST_DIR}/mcn_archive.py)
set(CPACK_MCN_BUILD_EPOCH ${MCN_BUILD_EPOCH})
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
