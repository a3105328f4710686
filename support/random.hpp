// SPDX-License-Identifier: MIT
// The seeded pseudo-random generator of the tests, fuzz replays, benchmarks and the accuracy
// tool, with the few distributions they draw from. The same seed gives the same sequence on
// every platform and compiler (no <random> distribution is involved), so a failure repeats.
#pragma once

#include <cstdint>

namespace mcn::test {

// SplitMix64: every seed, 0 included, starts a full-period sequence of 64-bit words.
struct splitmix64 {
  std::uint64_t state;

  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
    return z ^ (z >> 31);
  }
  // A double in [0, 1) on a 2^-53 grid.
  double unit() { return static_cast<double>(next() >> 11) * 0x1p-53; }
  // A double in [lo, hi) on a 2^-53 grid of the interval.
  double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }
  // An integer in [lo, hi], both included (the tiny modulo bias does not matter here).
  std::int64_t between(std::int64_t lo, std::int64_t hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int64_t>(span == 0 ? next() : next() % span);
  }
  // true with probability 1/2.
  bool coin() { return (next() >> 63) != 0; }
};

}  // namespace mcn::test
