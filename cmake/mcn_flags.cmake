# SPDX-License-Identifier: MIT
# Compiler flags shared by every target, and the stricter set for the module core.
#
# The numeric code is bit-exact: each IEEE operation is rounded once, in the order the
# source writes it. That forbids contraction into FMA (GCC's C++ default is
# -ffp-contract=fast) and every fast-math relaxation, on every target and every -march.

add_library(mcn_warnings INTERFACE)
add_library(mcn::warnings ALIAS mcn_warnings)
target_compile_options(mcn_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-Wall -Wextra -Wconversion -Wshadow>
  $<$<AND:$<BOOL:${MCN_WERROR}>,$<COMPILE_LANGUAGE:CXX,C>>:-Werror>)

add_library(mcn_fp_exact INTERFACE)
add_library(mcn::fp_exact ALIAS mcn_fp_exact)
target_compile_options(mcn_fp_exact INTERFACE
  $<$<COMPILE_LANGUAGE:CXX,C>:-ffp-contract=off -fno-fast-math -fno-associative-math
    -fno-reciprocal-math -fno-finite-math-only -fsigned-zeros -ftrapping-math>
  # GCC folds identities such as 1.0 * x into x unless told that signalling NaNs matter.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX>>:-fsignaling-nans>)

if(MCN_MARCH_NATIVE)
  add_compile_options(-march=native)
endif()

# Flags of single files, named once here and set beside the files they serve.
#   MCN_ISA_AVX2, MCN_ISA_AVX512  the per-width files' instruction sets; their code runs only
#                                 after the run-time check (numeric/variant.hpp)
#   MCN_TUNE_SCHEDULE             GCC schedules before register allocation only when asked;
#                                 the FMA log and the vector kernels, which keep several long
#                                 chains in flight, gain from it (power_array AVX-512 about 15 %)
#   MCN_TUNE_ALIGN_JUMPS          power's whole-number loop is 17 bytes, entered only by
#                                 jumps: aligned to 32 bytes it never straddles a 64-byte
#                                 line, which otherwise, depending on where the code lands,
#                                 costs up to a third more per call for large counts
# Tuning moves or pads instructions (the padding is never executed), never changes one.
set(MCN_ISA_AVX2 -mavx2)
set(MCN_ISA_AVX512 -mavx512f -mavx512dq -mavx512bw -mavx512vl)
set(MCN_TUNE_SCHEDULE $<$<CXX_COMPILER_ID:GNU>:-fschedule-insns>
  $<$<CXX_COMPILER_ID:GNU>:-fsched-pressure>)
set(MCN_TUNE_ALIGN_JUMPS $<$<CXX_COMPILER_ID:GNU>:-falign-jumps=32>)

# The module core goes into a DLL that links without the C runtime: no exceptions,
# no RTTI, no stack-protector runtime, and no loops that the optimiser may turn into
# memcpy/memset calls.
add_library(mcn_core_flags INTERFACE)
add_library(mcn::core_flags ALIAS mcn_core_flags)
target_link_libraries(mcn_core_flags INTERFACE mcn_warnings mcn_fp_exact)
target_compile_options(mcn_core_flags INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions -fno-rtti -fno-threadsafe-statics>
  $<$<COMPILE_LANGUAGE:CXX,C>:-fno-stack-protector>
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX,C>>:-fno-tree-loop-distribute-patterns>
  # Clang has no such switch; -fno-builtin keeps it from recognising copy loops as memcpy.
  $<$<AND:$<CXX_COMPILER_ID:Clang>,$<COMPILE_LANGUAGE:CXX,C>>:-fno-builtin>
  # GCC for AArch64 calls libgcc for atomic read-modify-write operations by default, and
  # libgcc chooses its instructions in a constructor; inline exclusive-access loops run on
  # every AArch64 processor and keep the module free of start-up code.
  $<$<AND:$<STREQUAL:${MCN_ARCH},aarch64>,$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX,C>>:-mno-outline-atomics>
  # GCC binds inline variables as STB_GNU_UNIQUE, which no linker or objcopy makes local;
  # as weak symbols they can be localised in the installed numeric library like the rest.
  $<$<AND:$<CXX_COMPILER_ID:GNU>,$<COMPILE_LANGUAGE:CXX>>:-fno-gnu-unique>)

# A parent project that chose no build type (a single-configuration generator with an empty
# CMAKE_BUILD_TYPE) still gets the routines optimised: with no configuration at all the core
# compiles with the Release flags. A build type that anyone named wins.
separate_arguments(_mcn_release_c NATIVE_COMMAND "${CMAKE_C_FLAGS_RELEASE}")
separate_arguments(_mcn_release_cxx NATIVE_COMMAND "${CMAKE_CXX_FLAGS_RELEASE}")
target_compile_options(mcn_core_flags INTERFACE
  "$<$<AND:$<STREQUAL:$<CONFIG>,>,$<COMPILE_LANGUAGE:C>>:${_mcn_release_c}>"
  "$<$<AND:$<STREQUAL:$<CONFIG>,>,$<COMPILE_LANGUAGE:CXX>>:${_mcn_release_cxx}>")

# Every core library: the stricter flags privately, our include roots for everyone in the
# build tree (an installed program sees only include/).
function(mcn_core_library name)
  add_library(${name} STATIC ${ARGN})
  string(REPLACE "mcn_" "" _short ${name})
  add_library(mcn::${_short} ALIAS ${name})
  target_link_libraries(${name} PRIVATE mcn_core_flags PUBLIC qodx4471_host)
  target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/generated>)
endfunction()
