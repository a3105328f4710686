// SPDX-License-Identifier: MIT
// Two steps of power's general path, on the bits: the choice of the interval of ax's
// fraction, and the whole number nearest z. They give x86-64's values, which that file
// (numeric/x86_64/arch_power_steps.hpp) computes with masks in the vector register.
// Included by power.cpp only.
#pragma once

#include <cstdint>

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"

namespace mcn::numeric::detail {

// ax moved into [sqrt(3)/2, sqrt(3)) (ax1 = 1.fraction, one binade lower past WRAP_FROM),
// bp[k], dp_h[k], dp_l[k] and t_h for the interval k the fraction is in.
struct power_interval {
  double ax;
  double bp;
  double dp_h;
  double dp_l;
  double t_h;
};

// ax1 < K1_FROM is j <= SQRT3_HALF_FRACTION, ax1 < WRAP_FROM is j < SQRT3_FRACTION; both
// are positive normal numbers, so their order is that of their patterns.
[[gnu::always_inline]] inline power_interval power_interval_of(double ax) noexcept {
  using namespace constants;
  const std::uint64_t ax1 = (bits(ax) & FRACTION_MASK) | ONE_BITS;
  const bool below_wrap = ax1 < bits(WRAP_FROM);
  const bool k1 = !(ax1 < bits(K1_FROM)) && below_wrap;
  // Clearing the lowest exponent bit of ax1 (field 0x3FF) halves it exactly.
  const std::uint64_t axv = below_wrap ? ax1 : ax1 ^ EXP_LOW_BIT;
  // t_h's high word, (hi(ax) >> 1 | T_H_EXPONENT_HI) + T_H_LEADING_HI + (k << T_H_K_SHIFT):
  // bit 29 of hi(ax) >> 1 is clear, so the OR is an addition, and the sum stays below 2^31.
  const std::uint64_t t_h = ((axv >> 1) & HI_WORD_MASK) + (T_H_BASE | (k1 ? T_H_K1 : 0));
  return {from_bits(axv), k1 ? BP1 : ONE, k1 ? DP_H1 : 0.0, k1 ? DP_L1 : 0.0, from_bits(t_h)};
}

// The whole number nearest z, halves away from zero, as a double with z's sign, for
// zc_magnitude = |z| with its low word cleared, above 0.5: it has at most 21 significant
// bits and |z| <= 1075, so adding 0.5 is exact and truncating rounds halves away from zero.
// The conversion to an integer and back stays in the vector register and raises inexact
// for a fraction, as x86-64's does.
[[gnu::always_inline]] inline double power_nearest_whole(double zc_magnitude, double z) noexcept {
  using namespace constants;
  double whole;
  asm("fcvtzs %d0, %d1\n\tscvtf %d0, %d0" : "=&w"(whole) : "w"(zc_magnitude + HALF));
  return or_bits(whole, and_bits(z, SIGN_MASK));
}

}  // namespace mcn::numeric::detail
