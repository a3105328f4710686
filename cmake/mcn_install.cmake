# SPDX-License-Identifier: MIT
# What `cmake --install` lays out, and the CMake package that finds it again:
#
#   bin/qodx4471.dll bin/mcn.exe (Windows)   lib/qodx4471.so bin/mcn (Linux)
#   lib/libqodx4471_numeric.a, and the shared library:
#     lib/libqodx4471_numeric.so -> .so.4 -> .so.4.71 (Linux)
#     bin/qodx4471_numeric.dll, lib/libqodx4471_numeric.dll.a, lib/qodx4471_numeric.lib and
#     lib/qodx4471_numeric.def (Windows)
#   include/qodx4471.h include/qodx4471_numeric.h include/qodx4471_exceptions.h
#   include/qodx4471_version.h
#   share/doc/qodx4471/{LICENSE,README.md,NOTICE,CHANGELOG.md,docs/,examples/}
#   lib/cmake/qodx4471/ (with the mingw-w64 or aarch64 toolchain file for those systems)  lib/pkgconfig/qodx4471.pc
#
# The package gives qodx4471::host, qodx4471::module, qodx4471::numeric (static) and
# qodx4471::numeric_shared; the same names are aliases in this build, so a project that adds
# this tree as a subdirectory writes the same lines as one that finds the installed package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(MCN_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/qodx4471)
set(MCN_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qodx4471)
# The module sits where the system loader looks for a program's libraries: beside the
# programs on Windows, in the library folder elsewhere.
if(MCN_WINDOWS)
  set(MCN_INSTALL_MODULEDIR ${CMAKE_INSTALL_BINDIR})
else()
  set(MCN_INSTALL_MODULEDIR ${CMAKE_INSTALL_LIBDIR})
endif()

target_include_directories(qodx4471_host INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
set_target_properties(qodx4471_host PROPERTIES EXPORT_NAME host)
set_target_properties(qodx4471_numeric PROPERTIES EXPORT_NAME numeric)
set_target_properties(qodx4471_numeric_shared PROPERTIES EXPORT_NAME numeric_shared)
set_target_properties(qodx4471 PROPERTIES EXPORT_NAME module)

# A DLL is a program's runtime file, beside the programs; its import library and an ELF
# shared library go to the library folder, as the module does on Linux.
install(TARGETS qodx4471_host qodx4471_numeric qodx4471_numeric_shared qodx4471
  EXPORT qodx4471-targets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${MCN_INSTALL_MODULEDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
if(MCN_WINDOWS)
  install(FILES ${MCN_NUMERIC_MSVC_IMPLIB} ${MCN_NUMERIC_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
if(TARGET mcn)
  install(TARGETS mcn RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/qodx4471.h ${PROJECT_SOURCE_DIR}/include/qodx4471_numeric.h
  ${PROJECT_SOURCE_DIR}/include/qodx4471_exceptions.h
  ${PROJECT_BINARY_DIR}/generated/include/qodx4471_version.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The notice carries the legal line of the records, without the blank they begin with.
string(STRIP "${MCN_LEGAL_NOTICE}" MCN_LEGAL_NOTICE_TEXT)
configure_file(${CMAKE_CURRENT_LIST_DIR}/NOTICE.in ${PROJECT_BINARY_DIR}/package/NOTICE @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_BINARY_DIR}/package/NOTICE
  DESTINATION ${MCN_INSTALL_DOCDIR})
# The pages for host teams, where the README's links find them.
install(FILES ${PROJECT_SOURCE_DIR}/docs/hosts.md ${PROJECT_SOURCE_DIR}/docs/mcn.md
  DESTINATION ${MCN_INSTALL_DOCDIR}/docs)
# The example programs, to build against the installed package as they stand.
foreach(_example host numeric)
  install(FILES ${PROJECT_SOURCE_DIR}/examples/${_example}/CMakeLists.txt
    ${PROJECT_SOURCE_DIR}/examples/${_example}/${_example}_example.c
    DESTINATION ${MCN_INSTALL_DOCDIR}/examples/${_example})
endforeach()
# The request file the README evaluates with mcn eval.
install(FILES ${PROJECT_SOURCE_DIR}/examples/walkthrough.mcn DESTINATION ${MCN_INSTALL_DOCDIR}/examples)

# The same for builds without CMake; the prefix is found from the file's own place, so an
# unpacked archive works wherever it lies.
file(RELATIVE_PATH MCN_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" MCN_PC_TO_PREFIX "${MCN_PC_TO_PREFIX}")
# What linking the static library needs besides it (RaiseException and the thread-local
# slots on Windows); the shared one brings its own.
if(MCN_WINDOWS)
  set(MCN_PC_PRIVATE_LIBS "-lkernel32")
else()
  set(MCN_PC_PRIVATE_LIBS "")
endif()
# The module's installed path, for `pkg-config --variable=module qodx4471`.
get_target_property(_module_name qodx4471 OUTPUT_NAME)
set(MCN_PC_MODULE "\${prefix}/${MCN_INSTALL_MODULEDIR}/${_module_name}${CMAKE_SHARED_MODULE_SUFFIX}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/qodx4471.pc.in ${PROJECT_BINARY_DIR}/package/qodx4471.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/package/qodx4471.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(EXPORT qodx4471-targets NAMESPACE qodx4471:: DESTINATION ${MCN_INSTALL_CMAKEDIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/qodx4471-config.cmake.in
  ${PROJECT_BINARY_DIR}/package/qodx4471-config.cmake INSTALL_DESTINATION ${MCN_INSTALL_CMAKEDIR})
# 4.71 serves a request for any 4.x up to 4.71; a 32-bit project is refused.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/package/qodx4471-config-version.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/package/qodx4471-config.cmake
  ${PROJECT_BINARY_DIR}/package/qodx4471-config-version.cmake DESTINATION ${MCN_INSTALL_CMAKEDIR})
# The cross toolchain a Windows or AArch64 host builds with, beside the package it finds.
if(MCN_WINDOWS)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake DESTINATION ${MCN_INSTALL_CMAKEDIR})
elseif(MCN_ARCH STREQUAL "aarch64")
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/aarch64-linux-gnu.cmake DESTINATION ${MCN_INSTALL_CMAKEDIR})
endif()
include(mcn_package)
