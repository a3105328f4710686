// Deterministic inputs and the dependency trick shared by the benchmarks.
#pragma once

#include <benchmark/benchmark.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mcn::bench {

inline constexpr std::size_t INPUTS = 4096;  // 64 KiB of pairs: stays in the second-level cache

struct rng {
  std::uint64_t s;
  std::uint64_t next() {
    s = s * 6364136223846793005ULL + 1442695040888963407ULL;
    return s >> 11;  // 53 random bits
  }
  double unit() { return static_cast<double>(next()) * 0x1p-53; }  // [0, 1)
  double in(double lo, double hi) { return lo + unit() * (hi - lo); }
};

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
