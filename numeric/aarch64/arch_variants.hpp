// SPDX-License-Identifier: MIT
// choose_variants on AArch64: the AArch64 part of variant.hpp.
//
// Advanced SIMD is the one vector width here: both array routines take it, and no cap can
// narrow it (a name of x86-64's caps nothing, as any unknown text). The architecture pairs
// it with the floating point that every processor running this code has; should the
// operating system not report it, the arrays run the scalar loops. log takes its FMA
// variant wherever the processor reports floating point, which fuses (fmadd) on every
// AArch64 processor.
#pragma once

#include "numeric/variant.hpp"

namespace mcn::numeric {

constexpr variants choose_variants(cpu_features f, isa /*cap*/) noexcept {
  const isa arrays = f.asimd ? isa::neon : isa::scalar;
  return {arrays, arrays, f.fma};
}

}  // namespace mcn::numeric
