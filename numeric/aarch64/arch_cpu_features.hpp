// SPDX-License-Identifier: MIT
// read_cpu_features on AArch64 Linux: the AArch64 part of cpu_features.hpp.
//
// The kernel reports what the processor offers in the auxiliary vector's hardware
// capabilities (AT_HWCAP), which it sets up before the process starts: reading it has no
// side effects and needs no start-up code of ours, so callers may do it on a first call,
// from several threads at once. Floating point (with fused multiply-add) and Advanced SIMD
// are part of every Linux AArch64 processor in practice; they are still read, not assumed.
#pragma once

#include <sys/auxv.h>

#include <cstdint>

#include "numeric/cpu_features.hpp"

namespace mcn::numeric {

namespace detail {

// The hardware capability bits of the Linux AArch64 ABI.
inline constexpr unsigned long HWCAP_FP_BIT = 1ul << 0;     // scalar floating point, with fmadd
inline constexpr unsigned long HWCAP_ASIMD_BIT = 1ul << 1;  // Advanced SIMD

}  // namespace detail

inline cpu_features read_cpu_features() noexcept {
  using namespace detail;
  const unsigned long hwcap = getauxval(AT_HWCAP);
  cpu_features f;
  f.fma = (hwcap & HWCAP_FP_BIT) != 0;
  f.asimd = f.fma && (hwcap & HWCAP_ASIMD_BIT) != 0;
  return f;
}

}  // namespace mcn::numeric
