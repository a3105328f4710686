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
#include "numeric/log_core.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

inline constexpr double TWO_M66 = 0x1p-66;         // 1.3552527156068805e-20: the unit of zi
inline constexpr double NEG_TWO_M133 = -0x1p-133;  // -9.183549615799121e-41: -1/2 in zi^2's unit
// Clearing the low 27 bits of a double leaves 26 significant bits.
inline constexpr std::uint64_t TOP_26_MASK = 0xFFFF'FFFF'F800'0000;

// x truncated to its top 26 significant bits, in its floating-point register where the
// instruction set allows (and_bits): a round trip through an integer register costs more
// latency.
inline double top_26_bits(double x) noexcept { return and_bits(x, TOP_26_MASK); }

// The precise stage. With zi = z * 2^66 split as zhi + zli (zhi its top 26 bits, so that
// |zhi| <= |zi| and |zli| < 2^-25 |zi|), zh = zhi * 2^-66 and zl = zli * 2^-66:
//   a = k*LN2_HI + t_hi exactly (42-bit constant times an 11-bit integer, then a sum of
//   multiples of 2^-42 below 2^10); s + e1 = a + z exactly (Fast2Sum: a = 0, or |a| >= |z|,
//   checked by the generator); hz = -zh^2/2 exactly (26-bit factors, no subnormal); s2 + e2
//   = s + hz exactly (Fast2Sum: |hz| <= z^2/2 <= 2^-10 |z|, and |s| = |z| when a = 0; the
//   generator checks |s| >= |hz| in the other buckets); lz = -zl (z + zh)/2, the rest of
//   -z^2/2. The polynomial runs on zi with coefficients scaled by powers of two, which gives
//   the bits of the unscaled evaluation times a power of two (nothing is subnormal).
// Then log x = s2 + e2 + e1 + lz + P + c + (errors), c = k*LN2_FAST_LO + t_mid,
// P = z^3 q(z) (FAST_Q). Absolute errors, for |z| <= 2^-9 and |k| <= 1075:
//   c against k*(ln2 - LN2_HI) - log(r) - t_hi: below 2^-84.5, and 0 when k = 0 and r = 1;
//   lz: two roundings of a term below 2^-34 |z|: below 2^-86 |z|;
//   q against (log1p(z) - z + z^2/2)/z^3 (the generator's bound): below 2^-71.1 |z|;
//   P: its roundings (the z^5 part is below 2^-18.7 |P|), 5.3 * 2^-53 |P| <= 2^-70.1 |z|;
//   the five additions that form lo (partial sums below 2^-19.4 |z| + 2^-33 + 2^-51 |y|):
//   below 2^-71.4 |z| + 2^-83 |y|.
// In all below 2^-69.15 |z| + 2^-82 |y|, with |z| <= 1.0015 |y| (r = 1: |log1p(z)| >= |z| -
// z^2/2), |z| <= |y| (k = 0, r != 1: the generator) and |z| <= 2^-7.4 |y| (k != 0): the
// exact sum yh + yl of the result is within eps = 2^-69.1 |y| of y.
//
// Rounding test: yh = RN(yh + yl) gives |yl| <= half the gap to yh's neighbour on yl's
// side, and that half gap is at least 2^-54 |yh|. If RN(yh + RN(yl * E)) == yh with
// E = 1 + 2^-14, then |yl| * E * (1 - 2^-53) is at most that half gap g, so |y - yh| <=
// |yl| + eps |y| <= g (1 - 2^-14.0001) + 2^-69.1 |y| < g: y lies inside yh's rounding
// interval, and yh = RN(y). Otherwise (about one call in 2^14) the accurate evaluation
// decides.
//
// The quick stage below runs first and falls back to this one.
[[gnu::noinline]] double precise_stage(double x) noexcept {
  std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]] {
    if (log_is_special(ix)) return log_special(x);
    ix = log_normalize_subnormal(ix);
  }
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double zi = fast_z_scaled(ix);
  const double z = zi * TWO_M66;
  // zi = zhi + zli with zhi its top 26 bits (so zhi^2 is exact) and |zli| < 2^-25 |zi|.
  const double zhi = top_26_bits(zi);
  const double zli = zi - zhi;

  const double a = k * t::LN2_HI + row.t_hi;
  const double s = a + z;
  const double e1 = z - (s - a);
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
  const double rest = (((k * t::LN2_FAST_LO + row.t_mid) + lz) + e1) + p;
  const double lo = rest + e2;
  const double yh = s2 + lo;
  const double yl = lo - (yh - s2);
  if (yh + yl * LOG_ROUNDING_TEST == yh) return yh;
  return log_rounded_accurate(x);
}

// The quick stage, the FMA variant's quick stage without FMA (see log_fma.cpp) and
// with -z^2/2 apart, for a shorter dependency chain: the same reduction with z from the
// integer product, s + e1 = a + z exactly, z2 = RN(z^2), hz = -z2/2 exactly, z3 = RN(z2 z),
// q = FAST_Q by Estrin's scheme, c = RN(RN(k*LN2_FAST_LO) + t_mid), lo = RN(RN(RN(c + e1) +
// hz) + RN(z3 q)), yh + yl = s + lo exactly. Absolute errors, for |z| <= 2^-9: z2 (relative
// 2^-53) halved: below 1.003 * 2^-63 |z|; RN(c + e1 + hz) and RN(lo), each below 2^-53 of
// at most z^2/2 * 1.003 + 2^-33.9: below 2 * (1.003 * 2^-63 |z| + 2^-86.9); z3 q with its
// roundings and q's error (as in the FMA stage): below 2^-70 |z|; c, c + e1: below 2^-84.
// In all below 3.03 * 2^-63 |z| + 2^-83.5 <= 2^-61.39 |y|. Rounding test with E = 1 + 2^-6:
// g (1 - 1/E) >= 2^-54 * 2^-6.03 |yh| = 2^-60.03 |yh| exceeds the error, so a passing yh is
// RN(y). About one call in 2^6 takes the precise stage.
//
// quick_stage takes the pattern ix of a positive normal x, or of a subnormal x normalised.
[[gnu::always_inline]] inline double quick_stage(double x, std::uint64_t ix) noexcept {
  const double k = static_cast<double>(log_exponent(ix));
  const t::fast_log_r& row = t::FAST_T[fast_bucket(ix)];
  const double z = fast_z_scaled(ix) * TWO_M66;  // m*r - 1 exactly

  const double a = k * t::LN2_HI + row.t_hi;
  const double s = a + z;
  const double e1 = z - (s - a);
  const double z2 = z * z;
  const double q01 = t::FAST_Q[0] + t::FAST_Q[1] * z;
  const double q24 = (t::FAST_Q[2] + t::FAST_Q[3] * z) + t::FAST_Q[4] * z2;
  const double q = q01 + q24 * z2;
  const double z3 = z2 * z;
  const double hz = z2 * NEG_HALF;  // exact
  const double c = k * t::LN2_FAST_LO + row.t_mid;
  const double lo = ((c + e1) + hz) + z3 * q;
  const double yh = s + lo;
  const double yl = lo - (yh - s);
  if (yh + yl * LOG_PORTABLE_QUICK_ROUNDING_TEST == yh) return yh;
  return precise_stage(x);
}

double normal(double x) noexcept { return quick_stage(x, bits(x)); }

double subnormal(double x) noexcept { return quick_stage(x, log_normalize_subnormal(bits(x))); }

// Everything but positive normal numbers, out of line so the common path needs no frame.
// The error path hands control to the host and runs in the caller's modes. A subnormal x
// is normalised with integer operations, so only the rounding direction matters after it,
// as for a normal one (the accurate evaluation looks after its own operand).
[[gnu::noinline]] double unusual(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (log_is_special(ix)) return log_special(x);
  if (!fpenv::rounds_to_nearest()) [[unlikely]]
    return fpenv::in_default_modes(subnormal, x);
  return subnormal(x);
}

[[gnu::noinline, gnu::cold]] double normal_in_default_modes(double x) noexcept {
  return fpenv::in_default_modes(normal, x);
}

}  // namespace

double log_positive_portable_nearest(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]]
    return unusual(x);
  return quick_stage(x, ix);
}

double log_precise_portable(double x) noexcept { return precise_stage(x); }

double log_positive_portable(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (!log_is_positive_normal(ix)) [[unlikely]]
    return unusual(x);
  // No operand and no result of the stages is subnormal for a normal x, so FTZ and DAZ
  // change nothing; the rounding direction does.
  if (!fpenv::rounds_to_nearest()) [[unlikely]]
    return normal_in_default_modes(x);
  return quick_stage(x, ix);
}

}  // namespace mcn::numeric::detail
