# SPDX-License-Identifier: MIT
# Run by cpack once the files are staged: packs them into the release archive.
set(_archive "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}${CPACK_MCN_ARCHIVE_SUFFIX}")
execute_process(COMMAND "${CPACK_MCN_PYTHON}" "${CPACK_MCN_ARCHIVE_TOOL}" "${_archive}"
  "${CPACK_TEMPORARY_DIRECTORY}" "${CPACK_PACKAGE_FILE_NAME}" "${CPACK_MCN_BUILD_EPOCH}"
  COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_EXTERNAL_BUILT_PACKAGES "${_archive}")
