# SPDX-License-Identifier: MIT
# Run by cpack after packing: <archive>.sha256 beside each archive, in the form
# sha256sum -c reads. The description that CPack's External generator writes beside it is
# for packaging tools and names paths of this machine: no part of a release, so it gets none.
foreach(_file IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _file MATCHES "\\.json$")
    file(SHA256 "${_file}" _hash)
    get_filename_component(_name "${_file}" NAME)
    file(WRITE "${CPACK_PACKAGE_DIRECTORY}/${_name}.sha256" "${_hash}  ${_name}\n")
  endif()
endforeach()
