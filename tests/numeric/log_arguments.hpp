// SPDX-License-Identifier: MIT
// Deterministic logarithm arguments shared by the MPFR test, the long run, the hard-case
// search and the cross-build identity test (which runs under Wine too, so no MPFR here).
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/landmark_bits.hpp"
#include "support/random.hpp"

namespace mcn::test {

using numeric::FRACTION_MASK;
using numeric::ONE_BITS;

// A positive finite argument of one of four kinds, chosen by the generator:
// any pattern, a subnormal, one near 1.0 (within 2^-1 .. 2^-52 of it) or one near a
// power of two.
inline double mixed_argument(splitmix64& g) {
  const std::uint64_t a = g.next();
  const std::uint64_t b = g.next();
  switch (a & 3) {
    case 0:
      return std::bit_cast<double>(b % (numeric::POS_INF_BITS - 1) + 1);
    case 1:
      return std::bit_cast<double>((b & FRACTION_MASK) | 1);
    case 2: {
      const unsigned width = static_cast<unsigned>((a >> 2) % 52);
      const std::uint64_t d = (b & ((std::uint64_t{1} << width) - 1)) + 1;
      return std::bit_cast<double>((a & 4) ? ONE_BITS + d : ONE_BITS - d);
    }
    default: {
      const std::uint64_t field = (a >> 3) % 2046 + 1;
      const unsigned width = static_cast<unsigned>((a >> 16) % 20);
      const std::uint64_t d = (b & ((std::uint64_t{1} << width) - 1)) + 1;
      const std::uint64_t p = field << 52;
      return std::bit_cast<double>((a & 4) ? p + d : p - d);
    }
  }
}

}  // namespace mcn::test
