// SPDX-License-Identifier: MIT
// The array kernels of x86-64: power_array's masked steps on AVX-512 only, log_array's fused
// quick stage on AVX2 and AVX-512.
#include "bench/compare_counts.hpp"

namespace mcn::bench {

std::span<const kernel_counts> array_kernel_counts() {
  static const kernel_counts kernels[] = {
      {"sse2", power_general_counts(false), log_quick_counts(false)},
      {"avx2", power_general_counts(false), log_quick_counts(true)},
      {"avx512", power_general_counts(true), log_quick_counts(true)},
  };
  return kernels;
}

}  // namespace mcn::bench
