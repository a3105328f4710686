# Checks an installed numeric library: its only global symbols are the functions that the
# installed qodx4471_numeric.h declares, as the target's C compiler reads the header.
#
#   cmake -DCOMPILER=<cc> -DNM=<nm> -DPREFIX=<installed prefix> -P check_symbols.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/mcn_numeric_api.cmake)
mcn_numeric_api("${COMPILER}" "${PREFIX}/include/qodx4471_numeric.h" _api "${PREFIX}/include")
mcn_check_globals("${NM}" "${PREFIX}/lib/libqodx4471_numeric.a" ${_api})
message(STATUS "global symbols of the installed library: ${_api}")
