// SPDX-License-Identifier: MIT
// Deterministic inputs and the dependency trick of compare_bench's loops.
#pragma once

#include <benchmark/benchmark.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/random.hpp"

namespace mcn::bench {

inline constexpr std::size_t INPUTS = 4096;  // 64 KiB of pairs: stays in the second-level cache

using rng = test::splitmix64;

// A zero the compiler cannot see through, so that `chain(next, previous)` really waits for
// the previous result while leaving the next argument's bits unchanged. It costs the same
// two integer operations for every routine measured.
inline std::uint64_t opaque_zero() {
  std::uint64_t z = 0;
  asm volatile("" : "+r"(z));
  return z;
}
inline double chain(double next, double previous, std::uint64_t zero) {
  return std::bit_cast<double>(std::bit_cast<std::uint64_t>(next) ^
                               (std::bit_cast<std::uint64_t>(previous) & zero));
}

}  // namespace mcn::bench
