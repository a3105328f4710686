// The FMA variant of the logarithm: the fast evaluation with fused multiply-add, called
// only on processors that have FMA (variant.hpp). Its stages are the portable variant's
// (log_portable.cpp): a quick stage, a precise stage for the arguments it leaves, and the
// accurate evaluation (log_accurate.cpp) for the few the precise stage cannot round.
//
// It takes the same reduction (log_reduction.hpp) and tables, so the two agree on every step
// that can be exact; FMA makes z = m*r - 1 and the error of -z^2/2 one instruction each and
// shortens the polynomial. Both variants round correctly, so their results are the same
// bits. Only the functions marked MCN_FMA_FUNCTION may contain FMA instructions: on x86-64
// this file is compiled for the baseline, and what it shares with other files through
// headers stays baseline code.
#include <cstdint>

#include "arch_fma.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_core.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

// a * b + c rounded once. With the fma target the builtin is the instruction itself, never
// a library call (the audit of the objects shows it).
[[MCN_FMA_FUNCTION]] inline double fused(double a, double b, double c) noexcept {
  return __builtin_fma(a, b, c);
}

// The precise stage (the quick stage below runs first and falls back to it).
// The reduction is the portable variant's: x = 2^k * m, m in [0.708, 1.416), the bucket i
// from bits 43..51 of x, r = FAST_T[i].r with z = m*r - 1 exactly a double (|z| <= 2^-9),
// and -log(r) = t_hi + t_mid. Then
//   a = k*LN2_HI + t_hi       exact (42-bit constant times an 11-bit integer, then a sum
//                             of multiples of 2^-42 below 2^10; the FMA rounds it once);
//   s + e1 = a + z            exact (Fast2Sum: a = 0, or |a| >= |z|, checked by the
//                             generator);
//   hz + ehz = -z^2/2         exact (nz = -z/2 is exact, ehz = fused(nz, z, -hz));
//   s2 + e2 = s + hz          exact (Fast2Sum: |hz| <= z^2/2 <= 2^-10 |z|, and s = z when
//                             a = 0; the generator checks |s| >= |hz| in the other buckets);
//   c = RN(k*LN2_FAST_LO + t_mid), p = RN(z^3 q(z) + ehz), q = FAST_Q by Estrin's scheme;
//   lo = ((c + e1) + p) + e2,  yh + yl = s2 + lo exactly (Fast2Sum).
// Absolute errors of yh + yl against log x, for |z| <= 2^-9 and |k| <= 1075:
//   c: below 2^-84.5 (LN2_FAST_LO and t_mid, below 2^-96 each, times at most 1075 for the
//   first, and one rounding of a value below 2^-33.9), 0 when k = 0 and r = 1;
//   q against (log1p(z) - z + z^2/2)/z^3 (the generator's bound): below 2^-71.1 |z|;
//   the evaluation of z^3 q: z2 = RN(z^2), z3 = RN(z2 z) and q within 1.1 * 2^-53 |q| (its
//   leading coefficient is 1/3, the rest below 2^-9.9 of it), 3.2 * 2^-53 of |z^3 q| <=
//   2^-19.5 |z|: below 2^-70.8 |z|; the rounding of p (|p| <= 2^-19.5 |z| + 2^-63 |z|):
//   below 2^-72.5 |z|;
//   the three additions of lo, each below 2^-53 of a partial sum at most |c| + |e1| + |p|
//   + |e2| <= 2^-33.9 + 2^-52 |y| + 2^-19.4 |z|: below 2^-85.3 + 2^-101 |y| + 2^-70.8 |z|.
// In all below 2^-69.1 |z| + 2^-83.9 + 2^-101 |y|. With |z| <= 1.0015 |y| (r = 1:
// |log1p(z)| >= |z| - z^2/2, and the constant terms vanish), |z| <= |y| (k = 0, r != 1: the
// generator; then |y| >= 2^-10, so 2^-83.9 <= 2^-73.9 |y|) and |z| <= 2^-7.4 |y| (k != 0,
// |y| >= 0.34): the exact sum yh + yl is within eps = 2^-69 |y| of y = log x.
//
// Rounding test: yh = RN(yh + yl), so |yl| is at most the half gap g from yh to its
// neighbour on yl's side, and g >= 2^-54 |yh|. If RN(yh + yl * E) == yh with E = 1 + 2^-14
// (one rounding), then |yl| E <= g, so |y - yh| <= |yl| + eps <= g / E + 2^-69 |y| < g:
// y lies strictly inside yh's rounding interval and yh = RN(y). Otherwise, when |yl| is
// within about 2^-14 g of g (one call in 2^14 or so), the accurate evaluation decides.
[[MCN_FMA_FUNCTION, gnu::noinline]] double precise_stage(double x) noexcept {
  std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]] {
    if (log_is_special(ix)) return log_special(x);
    ix = log_normalize_subnormal(ix);
  }
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double m = log_significand(ix);

  const double z = fused(m, row.r, NEG_ONE);
  const double a = fused(k, t::LN2_HI, row.t_hi);
  const double s = a + z;
  const double e1 = z - (s - a);
  const double nz = z * NEG_HALF;
  const double hz = nz * z;
  const double ehz = fused(nz, z, -hz);
  const double s2 = s + hz;
  const double e2 = hz - (s2 - s);

  const double z2 = z * z;
  const double q01 = fused(t::FAST_Q[1], z, t::FAST_Q[0]);
  const double q23 = fused(t::FAST_Q[3], z, t::FAST_Q[2]);
  const double q24 = fused(t::FAST_Q[4], z2, q23);
  const double q = fused(q24, z2, q01);
  const double z3 = z2 * z;
  const double p = fused(z3, q, ehz);

  const double c = fused(k, t::LN2_FAST_LO, row.t_mid);
  const double lo = ((c + e1) + p) + e2;
  const double yh = s2 + lo;
  const double yl = lo - (yh - s2);
  if (fused(yl, LOG_ROUNDING_TEST, yh) == yh) return yh;
  return log_rounded_accurate(x);
}

// The first, quick stage: the same reduction, s + e1 = a + z exactly as above, and the rest
// of log1p(z) as z2 * w with z2 = RN(z^2) and w = RN(z q(z) - 1/2) ~ (log1p(z) - z) / z^2,
// q = FAST_Q as above; lo = RN(z2 w + RN(c + e1)), yh + yl = s + lo exactly (Fast2Sum: |s|
// >= |lo|, since |lo| <= z^2/2 + 2^-33.9 and the generator checks |s| >= 2 z^2 where
// a != 0). Absolute errors, for |z| <= 2^-9:
//   z2 (relative 2^-53) times |w| <= 0.5014: below 1.003 * 2^-54 z^2 <= 1.003 * 2^-63 |z|;
//   w: its rounding below 2^-54 |w|, times z^2: below 0.51 * 2^-63 |z|; q's error (the
//   generator's bound and its evaluation, see above) times |z|^3: below 2^-71 |z|;
//   lo: its rounding below 2^-53 |lo| <= 1.003 * 2^-63 |z| + 2^-86.9; c + e1: below
//   2^-86.9 + 2^-105 |y|; c itself: below 2^-84.5.
// In all below 2.52 * 2^-63 |z| + 2^-84 <= 2^-61.6 |y| with the ratios of |z| to |y| above
// (the constant terms vanish when k = 0 and r = 1, and stay below 2^-74 |y| elsewhere).
// Rounding test as above with E = 1 + 2^-7: g / E + 2^-61.6 |y| < g because g (1 - 1/E) >=
// 2^-54 * 2^-7.012 |yh| = 2^-61.01 |yh|. About one call in 2^7 fails it and takes the
// precise stage, which leaves about one call in 2^14 overall to the accurate evaluation.
//
// quick_stage takes the pattern ix of a positive normal x, or of a subnormal x normalised.
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline double quick_stage(double x,
                                                                   std::uint64_t ix) noexcept {
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double m = log_significand(ix);

  const double z = fused(m, row.r, NEG_ONE);
  const double a = fused(k, t::LN2_HI, row.t_hi);
  const double s = a + z;
  const double e1 = z - (s - a);
  const double z2 = z * z;
  const double q01 = fused(t::FAST_Q[1], z, t::FAST_Q[0]);
  const double q23 = fused(t::FAST_Q[3], z, t::FAST_Q[2]);
  const double q24 = fused(t::FAST_Q[4], z2, q23);
  const double q = fused(q24, z2, q01);
  const double w = fused(q, z, NEG_HALF);
  const double c = fused(k, t::LN2_FAST_LO, row.t_mid);
  const double lo = fused(z2, w, c + e1);
  const double yh = s + lo;
  const double yl = lo - (yh - s);
  if (fused(yl, LOG_QUICK_ROUNDING_TEST, yh) == yh) return yh;
  return precise_stage(x);
}

[[MCN_FMA_FUNCTION]] double normal(double x) noexcept { return quick_stage(x, bits(x)); }

[[MCN_FMA_FUNCTION]] double subnormal(double x) noexcept {
  return quick_stage(x, log_normalize_subnormal(bits(x)));
}

// Everything but positive normal numbers, out of line so the common path needs no frame.
// Zero, negative, infinite and NaN arguments in the caller's modes (the error path hands
// control to the host). A subnormal x is normalised with integer operations, so only the
// rounding direction matters after it (the accurate stage looks after its own operand).
[[MCN_FMA_FUNCTION, gnu::noinline]] double unusual(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (log_is_special(ix)) return log_special(x);
  if (!fpenv::probe_rounds_to_nearest()) [[unlikely]]
    return fpenv::in_default_modes(subnormal, x);
  return subnormal(x);
}

[[MCN_FMA_FUNCTION, gnu::noinline, gnu::cold]] double normal_in_default_modes(double x) noexcept {
  return fpenv::in_default_modes(normal, x);
}

}  // namespace

[[MCN_FMA_FUNCTION]] double log_positive_fma_nearest(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]]
    return unusual(x);
  return quick_stage(x, ix);
}

[[MCN_FMA_FUNCTION]] double log_precise_fma(double x) noexcept { return precise_stage(x); }

[[MCN_FMA_FUNCTION]] double log_positive_fma(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]]
    return unusual(x);
  // No operand and no result of the stages is subnormal for a normal x, so FTZ and DAZ
  // change nothing; the rounding direction does. This variant runs only where the processor
  // has the probe (cpu_features' fma includes SSE4.1).
  if (!fpenv::probe_rounds_to_nearest()) [[unlikely]]
    return normal_in_default_modes(x);
  return quick_stage(x, ix);
}

}  // namespace mcn::numeric::detail
