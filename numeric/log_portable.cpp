// SPDX-License-Identifier: MIT
// The portable variant of the logarithm: the fast evaluation without fused multiply-add,
// for every x86-64 processor. A quick stage decides most arguments, a precise stage those it
// leaves, and the accurate evaluation (log_accurate.cpp) the few the precise stage cannot
// round; the FMA variant (log_fma.cpp) has the same stages, and both round correctly, so
// their results are the same bits. The reduction is log_reduction.hpp's, on FAST_T.
//
// Only IEEE double operations in a fixed order and integer bit operations: no FMA, no
// library call, no state.
#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

inline constexpr double TWO_M66 = 0x1p-66;         // 1.3552527156068805e-20: the unit of zi
inline constexpr double NEG_TWO_M133 = -0x1p-133;  // -9.183549615799121e-41: -1/2 in zi^2's unit
// FAST_P is FAST_Q scaled for zi = z * 2^66, FAST_P[n] = FAST_Q[n] * 2^(-66 (n + 3)): the
// proofs and the models use FAST_Q.
static_assert(t::FAST_P[0] == t::FAST_Q[0] * 0x1p-198 && t::FAST_P[1] == t::FAST_Q[1] * 0x1p-264 &&
              t::FAST_P[2] == t::FAST_Q[2] * 0x1p-330 && t::FAST_P[3] == t::FAST_Q[3] * 0x1p-396 &&
              t::FAST_P[4] == t::FAST_Q[4] * 0x1p-462 && t::FAST_P.size() == t::FAST_Q.size());
// Clearing the low 27 bits of a double leaves 26 significant bits.
inline constexpr std::uint64_t TOP_26_MASK = 0xFFFF'FFFF'F800'0000;

// x truncated to its top 26 significant bits, in its floating-point register where the
// instruction set allows (and_bits): a round trip through an integer register costs more
// latency.
inline double top_26_bits(double x) noexcept { return and_bits(x, TOP_26_MASK); }

// The reduction both stages start from: x = 2^k * m, m in [0.708, 1.416), the bucket from
// bits 43..51 of x, r = FAST_T[i].r, zi = z * 2^66 from the integer product (z = m*r - 1 is
// exactly a double, |z| <= 2^-9), -log(r) = t_hi + t_mid; then a = k*LN2_HI + t_hi (exact)
// and s + e1 = a + z (Fast2Sum). ix is the pattern of a positive normal x, or of a
// subnormal x normalised.
struct reduced {
  double k, zi, z, s, e1;
  const t::fast_log_r* row;
};
[[gnu::always_inline]] inline reduced reduce(std::uint64_t ix) noexcept {
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double zi = fast_z_scaled(ix);
  const double z = zi * TWO_M66;  // m*r - 1 exactly

  const double a = k * t::LN2_HI + row.t_hi;
  const double s = a + z;
  const double e1 = z - (s - a);
  return {k, zi, z, s, e1, &row};
}

// The precise stage's sum. With zi split as zhi + zli (zhi its top 26 bits, so that zhi^2
// is exact, and |zli| < 2^-25 |zi|), zh = zhi * 2^-66 and zl = zli * 2^-66: hz = -zh^2/2
// exactly, s2 + e2 = s + hz (Fast2Sum), lz = -zl (z + zh)/2 the rest of -z^2/2, P = z^3
// q(z) (FAST_Q), c = k*LN2_FAST_LO + t_mid, and yh + yl = s2 + lo exactly (Fast2Sum). The
// polynomial runs on zi with the coefficients scaled by powers of two (FAST_P), which gives
// the bits of the unscaled evaluation times a power of two (nothing is subnormal).
// portable_precise.g models these operations and proves the error of LOG_PORTABLE_PRECISE.
[[gnu::always_inline]] inline log_fast_sum<LOG_PORTABLE_PRECISE> precise_sum(
    std::uint64_t ix) noexcept {
  const auto [k, zi, z, s, e1, row] = reduce(ix);
  const double zhi = top_26_bits(zi);
  const double zli = zi - zhi;
  const double hz = (zhi * NEG_TWO_M133) * zhi;
  const double s2 = s + hz;
  const double e2 = hz - (s2 - s);
  const double lz = (zli * NEG_TWO_M133) * (zi + zhi);

  // z^3 q(z), evaluated on zi with the coefficients scaled to match, grouped as
  // z^3 (q0 + q1 z) + z^5 ((q2 + q3 z) + q4 z^2) for a short dependency chain.
  const double zi2 = zi * zi;
  const double zi3 = zi2 * zi;
  const double zi5 = zi3 * zi2;
  const double q01 = t::FAST_P[0] + t::FAST_P[1] * zi;
  const double q24 = (t::FAST_P[2] + t::FAST_P[3] * zi) + zi2 * t::FAST_P[4];
  const double p = zi3 * q01 + zi5 * q24;

  // The small terms, in the order they become ready.
  const double rest = (((k * t::LN2_FAST_LO + row->t_mid) + lz) + e1) + p;
  const double lo = rest + e2;
  const double yh = s2 + lo;
  return {yh, lo - (yh - s2)};
}

// The quick stage's sum, the FMA variant's quick stage without FMA and with -z^2/2 apart,
// for a shorter dependency chain: z2 = RN(z^2), hz = -z2/2 exactly, z3 = RN(z2 z), q =
// FAST_Q by Estrin's scheme, c = RN(RN(k*LN2_FAST_LO) + t_mid), lo = RN(RN(RN(c + e1) + hz)
// + RN(z3 q)), yh + yl = s + lo exactly (Fast2Sum). portable_quick.g models these
// operations (and the SSE2 lanes of log_array, which run the same ones) and proves the
// errors of LOG_PORTABLE_QUICK and LOG_PORTABLE_QUICK_NONZERO_K.
[[gnu::always_inline]] inline log_fast_sum<LOG_PORTABLE_QUICK> quick_sum(
    std::uint64_t ix) noexcept {
  const auto [k, zi, z, s, e1, row] = reduce(ix);
  const double z2 = z * z;
  const double q01 = t::FAST_Q[0] + t::FAST_Q[1] * z;
  const double q24 = (t::FAST_Q[2] + t::FAST_Q[3] * z) + t::FAST_Q[4] * z2;
  const double q = q01 + q24 * z2;
  const double z3 = z2 * z;
  const double hz = z2 * NEG_HALF;  // exact
  const double c = k * t::LN2_FAST_LO + row->t_mid;
  const double lo = ((c + e1) + hz) + z3 * q;
  const double yh = s + lo;
  return {yh, lo - (yh - s)};
}

// The rounding test of a stage, two roundings: whether yh is the correctly rounded log x
// (log_rounding_test_covers). Otherwise the next stage decides.
template <const log_stage& S>
[[gnu::always_inline]] inline bool rounds(log_fast_sum<S> y) noexcept {
  static_assert(log_rounding_test_covers(S.test, S.error) && S.where == log_stage_domain::every_k);
  return y.yh + y.yl * S.test == y.yh;
}

[[gnu::always_inline]] inline bool rounds_to_nearest_here() noexcept {
  return fpenv::rounds_to_nearest();
}

#define MCN_LOG_VARIANT_FUNCTION
#include "numeric/log_variant_flow.inc"
#undef MCN_LOG_VARIANT_FUNCTION

}  // namespace

double log_positive_portable_nearest(double x) noexcept { return entry_nearest(x); }

double log_precise_portable(double x) noexcept { return precise_stage(x); }

log_fast_sum<LOG_PORTABLE_QUICK> log_portable_quick_sum(double x) noexcept {
  return quick_sum(log_normalized_pattern(x));
}
log_fast_sum<LOG_PORTABLE_PRECISE> log_portable_precise_sum(double x) noexcept {
  return precise_sum(log_normalized_pattern(x));
}

double log_positive_portable(double x) noexcept { return entry(x); }

}  // namespace mcn::numeric::detail
