# SPDX-License-Identifier: MIT
# power and log over arrays: libraries of their own for the tools, tests, benchmarks and the
# installed numeric library, never linked into the module. The AVX2 and AVX-512 files are
# built for their instruction sets and only called after the run-time check (variant.hpp);
# the rest is baseline x86-64, or AArch64 with its Advanced SIMD files.
#
# No power_array file may fuse a multiply and an add: contraction is off for all of them
# (mcn_core_flags), -mno-fma keeps the AVX2 file from the VEX encodings as well (AVX-512
# carries its own FMA, which -mno-fma does not remove and Clang does not allow to drop),
# and the no-FMA audit disassembles every object. log_array's AVX2, AVX-512 and Advanced
# SIMD files use FMA: their results are correctly rounded, the same bits as the scalar log. The vector
# kernels are scheduled as cmake/mcn_flags.cmake says.

# array_dispatch.cpp holds the dispatch state both routines share.
if(MCN_ARCH STREQUAL "x86_64")
  set(MCN_LOG_ARRAY_SOURCES array_dispatch.cpp log_array.cpp log_array_sse2.cpp
    log_array_avx2.cpp log_array_avx512.cpp)
  set(MCN_POWER_ARRAY_SOURCES power_array.cpp power_array_sse2.cpp power_array_avx2.cpp
    power_array_avx512.cpp)
else()
  # AArch64: Advanced SIMD is baseline, so the files need no options of their own.
  set(MCN_LOG_ARRAY_SOURCES array_dispatch.cpp log_array.cpp log_array_neon.cpp)
  set(MCN_POWER_ARRAY_SOURCES power_array.cpp power_array_neon.cpp)
endif()
add_library(mcn_log_array STATIC ${MCN_LOG_ARRAY_SOURCES})
add_library(mcn::log_array ALIAS mcn_log_array)
target_link_libraries(mcn_log_array PUBLIC mcn_numeric PRIVATE mcn_core_flags)
target_include_directories(mcn_log_array PUBLIC ${PROJECT_SOURCE_DIR})
set_source_files_properties(log_array_avx2.cpp PROPERTIES COMPILE_OPTIONS
  "${MCN_ISA_AVX2};-mfma;${MCN_TUNE_SCHEDULE}")
set_source_files_properties(log_array_avx512.cpp PROPERTIES COMPILE_OPTIONS
  "${MCN_ISA_AVX512};-mfma;${MCN_TUNE_SCHEDULE}")

# power_array hands its large-exponent lanes to log_array.
add_library(mcn_power_array STATIC ${MCN_POWER_ARRAY_SOURCES})
add_library(mcn::power_array ALIAS mcn_power_array)
target_link_libraries(mcn_power_array PUBLIC mcn_log_array mcn_numeric PRIVATE mcn_core_flags)
target_include_directories(mcn_power_array PUBLIC ${PROJECT_SOURCE_DIR})
set_source_files_properties(power_array_avx2.cpp PROPERTIES COMPILE_OPTIONS
  "${MCN_ISA_AVX2};-mno-fma;${MCN_TUNE_SCHEDULE}")
set_source_files_properties(power_array_avx512.cpp PROPERTIES COMPILE_OPTIONS
  "${MCN_ISA_AVX512};${MCN_TUNE_SCHEDULE}")

if(MCN_AUDIT_CPU)
  # The files compiled for the audit's processor too (numeric/CMakeLists.txt), for the no-FMA
  # audit (the files' own instruction-set options still follow); linked nowhere. log_array's
  # AVX2, AVX-512 and NEON files may use FMA, so of log_array only the others join.
  set(_log_unfused array_dispatch.cpp log_array.cpp)
  if(MCN_ARCH STREQUAL "x86_64")
    list(APPEND _log_unfused log_array_sse2.cpp)
  endif()
  add_library(mcn_array_native OBJECT ${MCN_POWER_ARRAY_SOURCES} ${_log_unfused})
  target_link_libraries(mcn_array_native PRIVATE mcn_core_flags)
  target_include_directories(mcn_array_native PRIVATE ${PROJECT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/numeric/${MCN_ARCH})
  target_compile_options(mcn_array_native PRIVATE ${MCN_AUDIT_CPU})
endif()
