// SPDX-License-Identifier: MIT
// Two steps of power's general path that x86-64 takes in the vector register, with masks,
// rather than with branches or round trips through an integer register: the choice of the
// interval of ax's fraction, and the whole number nearest z. Included by power.cpp only.
#pragma once

#include <emmintrin.h>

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

// ax1 < K1_FROM is j <= SQRT3_HALF_FRACTION, ax1 < WRAP_FROM is j < SQRT3_FRACTION.
[[gnu::always_inline]] inline power_interval power_interval_of(double ax) noexcept {
  using namespace constants;
  const __m128d ax1 =
      _mm_or_pd(_mm_and_pd(_mm_set_sd(ax), as_mask(FRACTION_MASK)), as_mask(ONE_BITS));
  const __m128d below_k1 = _mm_cmplt_sd(ax1, _mm_set_sd(K1_FROM));
  const __m128d below_wrap = _mm_cmplt_sd(ax1, _mm_set_sd(WRAP_FROM));
  const __m128d k1 = _mm_andnot_pd(below_k1, below_wrap);
  // Clearing the lowest exponent bit of ax1 (field 0x3FF) halves it exactly.
  const __m128d axv = _mm_xor_pd(ax1, _mm_andnot_pd(below_wrap, as_mask(EXP_LOW_BIT)));
  // t_h's high word, (hi(ax) >> 1 | T_H_EXPONENT_HI) + T_H_LEADING_HI + (k << T_H_K_SHIFT):
  // bit 29 of hi(ax) >> 1 is clear, so the OR is an addition, and the sum stays below 2^31.
  const __m128i t_h_bits = _mm_add_epi64(
      _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(axv), 1),
                    _mm_castpd_si128(as_mask(HI_WORD_MASK))),
      _mm_castpd_si128(_mm_or_pd(as_mask(T_H_BASE), _mm_and_pd(k1, as_mask(T_H_K1)))));
  return {_mm_cvtsd_f64(axv),
          _mm_cvtsd_f64(_mm_or_pd(as_mask(ONE_BITS), _mm_and_pd(k1, as_mask(BP_K1_BIT)))),
          _mm_cvtsd_f64(_mm_and_pd(k1, as_mask(bits(DP_H1)))),  // +0.0 for k = 0
          _mm_cvtsd_f64(_mm_and_pd(k1, as_mask(bits(DP_L1)))),
          _mm_cvtsd_f64(_mm_castsi128_pd(t_h_bits))};
}

// The whole number nearest z, halves away from zero, as a double with z's sign, for
// zc_magnitude = |z| with its low word cleared, above 0.5: it has at most 21 significant
// bits and |z| <= 1075, so adding 0.5 is exact and truncating rounds halves away from
// zero. The conversions stay in the vector register (the upper lane is zero and converts
// silently); z's sign is put on the whole number there.
[[gnu::always_inline]] inline double power_nearest_whole(double zc_magnitude, double z) noexcept {
  using namespace constants;
  const __m128i n_magnitude = _mm_cvttpd_epi32(_mm_set_sd(zc_magnitude + HALF));
  return or_bits(_mm_cvtsd_f64(_mm_cvtepi32_pd(n_magnitude)), and_bits(z, SIGN_MASK));
}

}  // namespace mcn::numeric::detail
