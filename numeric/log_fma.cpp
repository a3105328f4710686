// SPDX-License-Identifier: MIT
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
#include "numeric/log_positive.hpp"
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

// The reduction both stages start from, the portable variant's: x = 2^k * m, m in [0.708,
// 1.416), the bucket from bits 43..51 of x, r = FAST_T[i].r with z = m*r - 1 exactly a
// double (|z| <= 2^-9), and -log(r) = t_hi + t_mid; then a = k*LN2_HI + t_hi (exact) and
// s + e1 = a + z (Fast2Sum). ix is the pattern of a positive normal x, or of a subnormal x
// normalised.
struct reduced {
  double k, z, s, e1;
  const t::fast_log_r* row;
};
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline reduced reduce(std::uint64_t ix) noexcept {
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double m = log_significand(ix);

  const double z = fused(m, row.r, NEG_ONE);
  const double a = fused(k, t::LN2_HI, row.t_hi);
  const double s = a + z;
  const double e1 = z - (s - a);
  return {k, z, s, e1, &row};
}

// The precise stage's sum: the rest of log1p(z) with -z^2/2 as hz + ehz exactly (nz = -z/2
// is exact, ehz = fused(nz, z, -hz)), s2 + e2 = s + hz (Fast2Sum), p = RN(z^3 q(z) + ehz)
// with q = FAST_Q by Estrin's scheme, c = RN(k*LN2_FAST_LO + t_mid), lo = ((c + e1) + p) +
// e2 and yh + yl = s2 + lo exactly (Fast2Sum). fma_precise.g models these operations and
// proves the error of LOG_FMA_PRECISE.
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline log_fast_sum<LOG_FMA_PRECISE> precise_sum(
    std::uint64_t ix) noexcept {
  const auto [k, z, s, e1, row] = reduce(ix);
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

  const double c = fused(k, t::LN2_FAST_LO, row->t_mid);
  const double lo = ((c + e1) + p) + e2;
  const double yh = s2 + lo;
  return {yh, lo - (yh - s2)};
}

// The quick stage's sum: the rest of log1p(z) as z2 * w with z2 = RN(z^2) and w = RN(z q(z)
// - 1/2) ~ (log1p(z) - z) / z^2, q = FAST_Q as above; lo = RN(z2 w + RN(c + e1)), yh + yl
// = s + lo exactly (Fast2Sum). fma_quick.g models these operations (and the AVX2 and
// AVX-512 lanes of log_array, which run the same ones) and proves the errors of
// LOG_FMA_QUICK and LOG_FMA_QUICK_NONZERO_K.
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline log_fast_sum<LOG_FMA_QUICK> quick_sum(
    std::uint64_t ix) noexcept {
  const auto [k, z, s, e1, row] = reduce(ix);
  const double z2 = z * z;
  const double q01 = fused(t::FAST_Q[1], z, t::FAST_Q[0]);
  const double q23 = fused(t::FAST_Q[3], z, t::FAST_Q[2]);
  const double q24 = fused(t::FAST_Q[4], z2, q23);
  const double q = fused(q24, z2, q01);
  const double w = fused(q, z, NEG_HALF);
  const double c = fused(k, t::LN2_FAST_LO, row->t_mid);
  const double lo = fused(z2, w, c + e1);
  const double yh = s + lo;
  return {yh, lo - (yh - s)};
}

// The rounding test of a stage, one rounding: whether yh is the correctly rounded log x
// (log_rounding_test_covers). Otherwise the next stage decides.
template <const log_stage& S>
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline bool rounds(log_fast_sum<S> y) noexcept {
  static_assert(log_rounding_test_covers(S.test, S.error) && S.where == log_stage_domain::every_k);
  return fused(y.yl, S.test, y.yh) == y.yh;
}

// The rounding direction, by the probe that raises no flag. This variant runs only where
// the processor has the probe (cpu_features' fma includes SSE4.1).
[[MCN_FMA_FUNCTION, gnu::always_inline]] inline bool rounds_to_nearest_here() noexcept {
  return fpenv::probe_rounds_to_nearest();
}

#define MCN_LOG_VARIANT_FUNCTION MCN_FMA_FUNCTION
#include "numeric/log_variant_flow.inc"
#undef MCN_LOG_VARIANT_FUNCTION

}  // namespace

[[MCN_FMA_FUNCTION]] double log_positive_fma_nearest(double x) noexcept { return entry_nearest(x); }

[[MCN_FMA_FUNCTION]] double log_precise_fma(double x) noexcept { return precise_stage(x); }

[[MCN_FMA_FUNCTION]] log_fast_sum<LOG_FMA_QUICK> log_fma_quick_sum(double x) noexcept {
  return quick_sum(log_normalized_pattern(x));
}
[[MCN_FMA_FUNCTION]] log_fast_sum<LOG_FMA_PRECISE> log_fma_precise_sum(double x) noexcept {
  return precise_sum(log_normalized_pattern(x));
}

[[MCN_FMA_FUNCTION]] double log_positive_fma(double x) noexcept { return entry(x); }

}  // namespace mcn::numeric::detail
