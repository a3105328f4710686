# Run by cpack after packing: SHA256SUMS beside the archive, in the form sha256sum -c reads.
# The description that CPack's External generator writes beside it is for packaging tools
# and names paths of this machine: no part of a release, so it is not listed.
set(_sums "")
foreach(_file IN LISTS CPACK_PACKAGE_FILES)
  if(NOT _file MATCHES "\\.json$")
    file(SHA256 "${_file}" _hash)
    get_filename_component(_name "${_file}" NAME)
    string(APPEND _sums "${_hash}  ${_name}\n")
  endif()
endforeach()
file(WRITE "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS" "${_sums}")
