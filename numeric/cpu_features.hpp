// SPDX-License-Identifier: MIT
// What the processor offers and the operating system has enabled, for choosing a routine's
// variant at run time. One record for every instruction set, so that the one resolver
// (variant.hpp) is written once; read_cpu_features() comes from the instruction set's part,
// numeric/<isa>/arch_cpu_features.hpp (chosen by the build), and reports false for every
// extension of another instruction set.
#pragma once

namespace mcn::numeric {

struct cpu_features {
  bool avx2 = false;    // x86-64: AVX2 (and AVX)
  bool fma = false;     // fused multiply-add for log: x86-64's FMA3 on XMM and YMM registers,
                        // with SSE4.1 (see the x86-64 part); part of every AArch64 processor
  bool avx512 = false;  // x86-64: AVX-512 F, DQ, BW and VL, on ZMM, YMM and XMM registers
  bool sse4_1 = false;  // x86-64: SSE4.1 (roundpd)
  bool asimd = false;   // AArch64: Advanced SIMD (NEON), two double lanes per vector
};

}  // namespace mcn::numeric

#include "arch_cpu_features.hpp"
