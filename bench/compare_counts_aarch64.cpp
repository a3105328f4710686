// SPDX-License-Identifier: MIT
// The array kernels of AArch64: Advanced SIMD, with power_array's composed steps and
// log_array's fused quick stage (every AArch64 processor fuses a multiply and an add).
#include "bench/compare_counts.hpp"

namespace mcn::bench {

std::span<const kernel_counts> array_kernel_counts() {
  static const kernel_counts kernels[] = {
      {"neon", power_general_counts(false), log_quick_counts(true)},
  };
  return kernels;
}

}  // namespace mcn::bench
