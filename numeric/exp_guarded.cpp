// SPDX-License-Identifier: MIT
// exp_guarded and scale_by_pow2.
//
// exp_guarded reduces x by k·ln 2 with the single constant -ln 2 (no high/low split) and
// evaluates a rational approximation of e^r/2; its results are the ones this sequence of
// roundings gives, not correctly rounded ones, so the order of every operation is fixed.
//
// The floating-point environment: scale_by_pow2 computes only on its rare paths (a
// subnormal argument, an overflow), and those run in the default modes. exp_guarded
// computes on a path where no operand is subnormal and no result can be (|r| is a
// difference of doubles far above the subnormal range, and scale_by_pow2 never makes one):
// there only the rounding direction matters, and the probe checks it. A subnormal argument
// or a directed rounding takes the whole function in the default modes; the raise, the only
// way out to a handler, happens in the caller's modes.
#include "numeric/exp_guarded.hpp"

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "platform/raise.hpp"

namespace mcn::numeric {
namespace {

using namespace constants;

// +infinity as a computed product, so that the processor's overflow flag is raised too.
// In the default modes: rounding downward or toward zero would give the largest double.
// Out of line, like the subnormal case below: both are rare.
[[gnu::noinline, gnu::cold]] double overflowed() noexcept {
  return fpenv::in_default_modes([](double largest) { return largest * LARGEST; }, LARGEST);
}

// A subnormal x made normal by an exact multiplication, in the default modes: DAZ would read
// it as zero.
[[gnu::noinline, gnu::cold]] double normalised_subnormal(double x) noexcept {
  return fpenv::in_default_modes([](double v) { return v * TWO54; }, x);
}

// x·2^n for a normal x with the exponent field `field` (the field arithmetic is 64-bit: no n
// can overflow it).
[[gnu::always_inline]] inline double scaled_normal(double x, std::int64_t field,
                                                   std::int32_t n) noexcept {
  const std::int64_t m = field + n;
  if (m >= EXP_FIELD_MAX) return overflowed();
  // Field 0 would make a subnormal of a different value; such results are flushed to +0.0.
  if (m <= 0) return 0.0;
  return with_exponent_field(x, static_cast<std::int32_t>(m));
}

// A subnormal x is made normal by an exact multiplication, its exponent corrected. Out of
// line and reached by a tail call, so that the common path keeps nothing across a call and
// needs no stack frame.
[[gnu::noinline, gnu::cold]] double scaled_subnormal(double x, std::int32_t n) noexcept {
  const double normal = normalised_subnormal(x);
  return scaled_normal(normal, std::int64_t{exponent_field(normal)} - TWO54_EXPONENT, n);
}

// scale_by_pow2's body, inlined into exp_guarded as well.
[[gnu::always_inline]] inline double scaled_by_pow2(double x, std::int32_t n) noexcept {
  // ±0 has no exponent to scale; -0.0 keeps its sign.
  if ((bits(x) & ~SIGN_MASK) == 0) return x;
  const std::int64_t field = exponent_field(x);
  // Infinities and NaNs have no exponent to rewrite either: rewriting field 2047 would turn
  // them into ordinary numbers. Every scaling of an infinity is that infinity.
  if (field == EXP_FIELD_MAX) return is_nan(x) ? quieted(x) : x;
  if (field == 0) return scaled_subnormal(x, n);
  return scaled_normal(x, field, n);
}

// e^x for an argument at most EXP_OVERFLOW_LIMIT that is not a NaN: no raise.
[[gnu::always_inline]] inline double exp_below_limit(double x) noexcept {
  if (x < EXP_UNDERFLOW_LIMIT) return 0.0;
  const double ax = magnitude(x);
  if (ax < EXP_TINY_LIMIT) return ONE;
  // |x| <= 709.79 here, so the truncation is well inside the int32 range.
  std::int32_t k = truncate_to_int32(ax * INV_LN2 + HALF);
  if (x < 0) k = -k;
  const double r = static_cast<double>(k) * NEG_LN2 + x;
  const double rr = r * r;
  const double p = ((EXP_P2 * rr + EXP_P1) * rr + QUARTER) * r;
  const double q = (EXP_Q2 * rr + EXP_Q1) * rr + HALF;
  // HALF + p/(q - p) approximates e^r/2, hence the extra power of two.
  return scaled_by_pow2(HALF + p / (q - p), k + 1);
}

// Also the way of the first call, which makes the choice of rounding test here.
[[gnu::noinline, gnu::cold]] double exp_below_limit_in_default_modes(double x) noexcept {
  fpenv::rounds_to_nearest();
  return fpenv::in_default_modes([](double v) { return exp_below_limit(v); }, x);
}

// exp_guarded of a number wholly in the default modes, for instruction sets that test the
// modes on entry (fp_environment.hpp); the raise happens in the caller's modes.
[[gnu::noinline, gnu::cold]] double exp_guarded_in_default_modes(double x) noexcept {
  const fpenv::default_modes scope;
  fpenv::pin(x);
  if (x > EXP_OVERFLOW_LIMIT) {
    scope.restore();
    platform::raise_exception(platform::EXC_FLT_OVERFLOW);
    scope.resume();
    return overflowed();
  }
  double result = exp_below_limit(x);
  fpenv::pin(result);
  return result;
}

}  // namespace

double scale_by_pow2(double x, std::int32_t n) noexcept { return scaled_by_pow2(x, n); }

double detail::exp_guarded_nearest(double x) noexcept {
  if (is_nan(x)) return quieted(x);
  if (x > EXP_OVERFLOW_LIMIT) {
    platform::raise_exception(platform::EXC_FLT_OVERFLOW);
    return overflowed();
  }
  return exp_below_limit(x);
}

double exp_guarded(double x) noexcept {
  if (is_nan(x)) return quieted(x);
  if (!fpenv::default_on_entry()) [[unlikely]]
    return exp_guarded_in_default_modes(x);
  if (x > EXP_OVERFLOW_LIMIT) {
    platform::raise_exception(platform::EXC_FLT_OVERFLOW);
    // Continued: every argument above the limit is +infinity, and k is never formed from
    // one, since above about 1.49e9 it would not fit in 32 bits.
    return overflowed();
  }
  // The comparisons above read a subnormal x as zero under DAZ, and without it raise the
  // denormal flag: such an x is taken again in the default modes. The first call, and
  // processors without the probe, take that way too.
  if (!fpenv::probe_chosen_and_rounds_to_nearest() || is_subnormal(x)) [[unlikely]]
    return exp_below_limit_in_default_modes(x);
  return exp_below_limit(x);
}

}  // namespace mcn::numeric
