// SPDX-License-Identifier: MIT
// The body of each instruction set's log_lane_sums_*: included after that instruction
// set's kernel file.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace mcn::test {

// The lanes of V over x. A vector of subnormal arguments takes the kernel's second, scaled
// pass: each lane holds the argument's pattern as an integer (exactly a double, below
// 2^52), the argument times 2^1074.
template <class V>
void lane_sums(const double* x, double* yh, double* yl, std::size_t n) {
  namespace k = mcn::numeric::log_kernel;
  constexpr std::size_t W = V::WIDTH;
  for (std::size_t i = 0; i < n; i += W) {
    unsigned done;
    typename V::vd l, kk;
    if (x[i] < 0x1p-1022) {
      double scaled[W];
      for (std::size_t j = 0; j < W; ++j)
        scaled[j] = static_cast<double>(std::bit_cast<std::uint64_t>(x[i + j]));
      V::store(yh + i, k::log_lanes<V, true>(V::load(scaled), done, l, kk));
    } else {
      V::store(yh + i, k::log_lanes<V, false>(V::load(x + i), done, l, kk, x + i));
    }
    V::store(yl + i, l);
  }
}

}  // namespace mcn::test
