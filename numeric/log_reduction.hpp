// SPDX-License-Identifier: MIT
// The reduction of the logarithm's argument and the constants every stage shares: the
// scalar stages of both variants, the accurate evaluation and (through the constants) the
// vector kernels of log_array.
//
// x = 2^k * m with m in [0.708, 1.416): the pattern of x less REDUCTION_OFFSET_BITS holds k
// in its exponent field (negative below the offset, hence the arithmetic shift) and m's
// bucket in the bits below, and m is x with 2^k taken off its exponent field, so it keeps
// x's significand exactly. Then
//   log(x) = k*ln2 - log(r) + log1p(z),   z = m*r - 1,
// with r ~ 1/m from the bucket's row, z exactly a double (the table generator checks it).
// The fast stages take FAST_T (512 buckets, selected by bits of x itself, z from one integer
// product), the accurate evaluation ROWS (256 buckets of the difference). Next to 1.0 both
// have r = 1, so near 1 nothing cancels and the result keeps its relative accuracy.
//
// The functions take the pattern of a positive normal x, or of a subnormal x normalised by
// log_normalize_subnormal (the fast stages) or scaled by 2^52 (the accurate evaluation).
#pragma once

#include <bit>
#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {

inline constexpr std::uint64_t SIGN_EXPONENT_MASK = NEG_INF_BITS;  // sign and exponent field
inline constexpr double ONE = 1.0;
inline constexpr double NEG_ONE = -1.0;
inline constexpr double NEG_HALF = -0.5;          // the coefficient of z^2 in log1p(z)
inline constexpr double TWO52 = 0x1p52;           // 4.503599627370496e+15
inline constexpr int TWO52_EXPONENT = EXP_SHIFT;  // scaling by TWO52 adds this to k
static_assert(exponent_field(TWO52) - EXP_BIAS == TWO52_EXPONENT);

// The patterns the stages sort first: a positive normal x takes the common path (one
// unsigned compare catches everything else), and of the rest only a positive subnormal is
// evaluated; zero, negative, infinite and NaN arguments go to log_special.
constexpr bool log_is_positive_normal(std::uint64_t ix) noexcept {
  return ix - MIN_NORMAL_BITS < POS_INF_BITS - MIN_NORMAL_BITS;
}
constexpr bool log_is_special(std::uint64_t ix) noexcept { return ix == 0 || ix >= POS_INF_BITS; }
static_assert(log_is_positive_normal(MIN_NORMAL_BITS) && log_is_positive_normal(MAX_FINITE_BITS));
static_assert(!log_is_positive_normal(MAX_SUBNORMAL_BITS) && !log_is_positive_normal(POS_INF_BITS));
static_assert(!log_is_positive_normal(NEG_ZERO_BITS) && !log_is_special(MIN_SUBNORMAL_BITS));
static_assert(log_is_special(POS_ZERO_BITS) && log_is_special(NEG_ZERO_BITS) &&
              log_is_special(POS_INF_BITS) && log_is_special(QUIET_NAN_BITS));

// The exponent k of x = 2^k * m.
constexpr std::int64_t log_exponent(std::uint64_t ix) noexcept {
  return static_cast<std::int64_t>(ix - log_table::REDUCTION_OFFSET_BITS) >> EXP_SHIFT;
}
// m = 2^-k * x, in [0.708, 1.416).
constexpr double log_significand(std::uint64_t ix) noexcept {
  return from_bits(ix - ((ix - log_table::REDUCTION_OFFSET_BITS) & SIGN_EXPONENT_MASK));
}
static_assert(log_exponent(ONE_BITS) == 0 && log_significand(ONE_BITS) == 1.0);
static_assert(log_exponent(bits(0.7)) == -1 && log_significand(bits(0.7)) == 1.4);

// The fast stages' bucket of x, which indexes FAST_T and FAST_R.
constexpr std::uint64_t fast_bucket(std::uint64_t ix) noexcept {
  return (ix >> log_table::FAST_INDEX_SHIFT) & log_table::FAST_INDEX_MASK;
}
// zi = z * 2^66, from the integer product: the 53-bit significand of x times FAST_R[i] is
// (m*r) * 2^66, and modulo 2^64 only zi remains (|z| <= 2^-9), an integer of at most 53
// significant bits, so its conversion is exact.
inline double fast_z_scaled(std::uint64_t ix) noexcept {
  const std::uint64_t zu =
      ((ix & FRACTION_MASK) | EXP_LOW_BIT) * log_table::FAST_R[fast_bucket(ix)];
  return static_cast<double>(static_cast<std::int64_t>(zu));
}
// The accurate evaluation's row of x.
constexpr const log_table::row& accurate_row(std::uint64_t ix) noexcept {
  return log_table::ROWS[((ix - log_table::REDUCTION_OFFSET_BITS) >> log_table::BUCKET_SHIFT) &
                         log_table::BUCKET_MASK];
}

// A subnormal pattern (non-zero) rewritten as if the exponent field could go below 1: the
// significand shifted up to its leading bit at 2^52 and the field lowered by the shift, in
// two's complement. The reduction's integer arithmetic takes it as it is.
inline std::uint64_t log_normalize_subnormal(std::uint64_t ix) noexcept {
  constexpr int SIGNIFICAND_TOP = 64 - 53;  // leading zeros of a pattern with bit 52 set
  const int shift = std::countl_zero(ix) - SIGNIFICAND_TOP;
  return (ix << shift) - (static_cast<std::uint64_t>(shift) << EXP_SHIFT);
}

// The pattern the fast stages take for a positive finite x: its own, or a subnormal one's
// normalised.
inline std::uint64_t log_normalized_pattern(double x) noexcept {
  const std::uint64_t ix = bits(x);
  return log_is_positive_normal(ix) ? ix : log_normalize_subnormal(ix);
}

}  // namespace mcn::numeric::detail
