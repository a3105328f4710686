// SPDX-License-Identifier: MIT
// The published hard-to-round arguments of the logarithm (data/log-hard-cases.txt, in its
// order, built into the test by CMake), and the digest of their correctly rounded
// logarithms: the MPFR test establishes it on Linux, and every platform checks each of its
// variants against it, under Wine too, where MPFR is not at hand.
#pragma once

#include <bit>
#include <cstdint>
#include <vector>

namespace mcn::test {

// The file's two non-numeric arguments.
inline constexpr double SIGNALLING_NAN =
    std::bit_cast<double>(std::uint64_t{0x7FF0'0000'0000'0001});
inline constexpr double POSITIVE_INFINITY =
    std::bit_cast<double>(std::uint64_t{0x7FF0'0000'0000'0000});

inline const std::vector<double>& published_hard_cases() {
  static const std::vector<double> cases{
#include "log_hard_cases.inc"
  };
  return cases;
}

// FNV-1a over the bit patterns of the results, in order.
inline std::uint64_t results_digest(const std::vector<double>& y) {
  std::uint64_t h = 0xCBF2'9CE4'8422'2325;
  for (const double v : y) {
    const std::uint64_t b = std::bit_cast<std::uint64_t>(v);
    for (int i = 0; i < 64; i += 8) h = (h ^ (b >> i & 0xFF)) * 0x100'0000'01B3;
  }
  return h;
}

// The digest of the correctly rounded logarithms of published_hard_cases() (the signalling
// NaN quieted, +infinity unchanged).
inline constexpr std::uint64_t PUBLISHED_HARD_CASES_DIGEST = 0xDF8A'1CE3'AC79'60D8;

}  // namespace mcn::test
