// SPDX-License-Identifier: MIT
// power: the front end, the whole-number path, the large-exponent path and the general path.
//
// The general path is the classic log2/exp2 power algorithm: log2(x) as t1 + t2 with t1
// short, the product with y split so that its high part is exact, then 2^z. Every formula
// is evaluated exactly as written, one rounding per operation; the results to the last bit
// depend on that order. High-word arithmetic is signed 32-bit.
//
// The floating-point environment. The probe in the front end, after the zero branch (which
// rounds nothing), checks the rounding direction.
// FTZ and DAZ change nothing as long as no operand is subnormal and no operation gives a
// subnormal result, and the paths keep to that except for arguments they recognise cheaply,
// which take the whole function again in the default modes (power_in_default_modes):
// - a subnormal x, which the front end does not take for zero (it tests x's bits), wherever
//   an operation would read it: the whole-number path's limits exclude it, the
//   large-exponent path and the general path's unusual arguments test for it;
// - a subnormal y under DAZ compares equal to zero: in the zero branch, and as a whole y of 0;
// - on the whole-number path, |x|^n below 2^WHOLE_POWER_LOWEST_EXPONENT (partial products
//   are never smaller than the power they build, up to rounding), looked up per exponent
//   field of x as the largest n in WHOLE_POWER_LIMITS;
// - on the general path, |y| below TINY_Y: the product, exponential and polynomial steps
//   stay clear of the subnormal range for any larger y, since a positive normal x other
//   than 1 has |log2(x)| >= 2^-54;
// - a subnormal result, the general path's last multiplication, is made in the default
//   modes on its own.
// The large-exponent path computes log(x)·y with |y| > 2^31 and exp_guarded of it, through
// their entries for callers that have tested the rounding direction (the probe has);
// neither has a subnormal operand or result but for a subnormal x, which log normalises on
// the bits and large_exponent_steps tells apart. Raises happen in the caller's modes.
#include "numeric/power.hpp"

#include <array>

#include "arch_power_steps.hpp"
#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_positive.hpp"
#include "platform/raise.hpp"

namespace mcn::numeric {
namespace {

using namespace constants;

// The high word without its sign: |z| with its low word cleared.
inline constexpr std::uint64_t MAGNITUDE_HI_WORD_MASK = HI_WORD_MASK & ~SIGN_MASK;

// The whole-number path's limit on |x|^n, with a margin of 2^22 for the rounding of up to
// 62 multiplications.
inline constexpr std::int64_t WHOLE_POWER_LOWEST_EXPONENT = -1000;
// The general path's least |y| computed in the caller's modes.
inline constexpr std::uint64_t TINY_Y_BITS = 0x2FF0'0000'0000'0000;  // 2^-256
static_assert(from_bits(TINY_Y_BITS) == 0x1p-256);

// Where power computes: nullptr for the caller's modes (the default ones but for FTZ and
// DAZ), otherwise the scope that holds the caller's modes while it computes in the default
// ones.
using modes = const fpenv::default_modes*;

// Raises `code`, in the caller's modes; when a handler continues execution, power returns
// the largest finite double.
double raise_and_continue(std::uint32_t code, modes scope) noexcept {
  if (scope != nullptr) scope->restore();
  platform::raise_exception(code);
  if (scope != nullptr) scope->resume();
  return LARGEST;
}

double power_in_default_modes(double x, double y) noexcept;

// How far x^n by repeated squaring stays clear of the subnormal range, per exponent field of
// x: for |x| in [2^e, 2^(e+1)) every partial product is at least 2^(e·n) (n > 0), or
// 2^(-(e+1)·|n|) for the reciprocal (n < 0), or at least 1, so the power stays normal for
// n up to `positive` and for |n| up to `negative`, the largest counts whose lowest exponent
// is at least WHOLE_POWER_LOWEST_EXPONENT. A subnormal x (field 0) has neither: DAZ would read
// it as zero. A lookup, not a product: the common path is a compare with a table entry, and
// the sign of e, as hard to predict as x, takes no branch.
struct whole_power_limit {
  std::int32_t positive;
  std::int32_t negative;
};
// Every count of the whole-number path.
inline constexpr auto UNLIMITED = static_cast<std::int32_t>(WHOLE_LIMIT);
constexpr std::array<whole_power_limit, EXP_FIELD_MAX + 1> whole_power_limits() noexcept {
  std::array<whole_power_limit, EXP_FIELD_MAX + 1> limits{};
  const std::int64_t margin = -WHOLE_POWER_LOWEST_EXPONENT;
  for (std::size_t field = 1; field < limits.size(); ++field) {
    const std::int64_t e = static_cast<std::int64_t>(field) - EXP_BIAS;
    limits[field].positive = e >= 0 ? UNLIMITED : static_cast<std::int32_t>(margin / -e);
    limits[field].negative = e < 0 ? UNLIMITED : static_cast<std::int32_t>(margin / (e + 1));
  }
  return limits;
}
inline constexpr std::array<whole_power_limit, EXP_FIELD_MAX + 1> WHOLE_POWER_LIMITS =
    whole_power_limits();
// The edges: |x| in [0.5, 1) to the 1000th power, or in [1, 2) to the -1000th, is at least
// 2^-1000; below 2^-1000 no count but 0 is within the margin, and neither is a negative one
// for an infinity or NaN (the default modes compute those).
static_assert(WHOLE_POWER_LIMITS[EXP_BIAS - 1].positive == 1000 &&
              WHOLE_POWER_LIMITS[EXP_BIAS].negative == 1000 &&
              WHOLE_POWER_LIMITS[EXP_BIAS + 1].negative == 500 &&
              WHOLE_POWER_LIMITS[EXP_BIAS - 1001].positive == 0 &&
              WHOLE_POWER_LIMITS[EXP_FIELD_MAX].negative == 0 &&
              WHOLE_POWER_LIMITS[EXP_FIELD_MAX].positive == UNLIMITED &&
              WHOLE_POWER_LIMITS[0].positive == 0 && WHOLE_POWER_LIMITS[0].negative == 0);

// The subnormal result of the general path: the multiplication by 2^-54 is its only rounding.
double subnormal_result(double f) noexcept { return f * TWOM54; }
// The same in the default modes, out of line: the common path needs no stack frame.
[[gnu::noinline, gnu::cold]] double subnormal_result_in_default_modes(double f) noexcept {
  return fpenv::in_default_modes(subnormal_result, f);
}

// The logarithm, product and exponential steps for a positive normal ax = x·2^(m + 1023),
// the caller having settled NaNs and the special values. Inlined into both callers so that
// the common case (a normal x) runs straight through.
[[gnu::always_inline]] inline double log_exp_steps(double ax, std::int32_t m, double y,
                                                   modes scope) noexcept {
  // Logarithm step: log2(x) = t1 + t2.
  // The interval of ax's fraction decides k and whether ax moves down one binade (wrap),
  // without branches: m from the high word in an integer register, the rest by
  // power_interval_of, which the instruction set's file computes where it is cheapest.
  const std::int32_t hx = hi_signed(ax);
  const std::int32_t j = hx & static_cast<std::int32_t>(FRACTION_MASK_HI);
  m = m + (hx >> EXP_SHIFT_HI) + static_cast<std::int32_t>(j >= SQRT3_FRACTION);

  const detail::power_interval interval = detail::power_interval_of(ax);
  ax = interval.ax;
  const double bp = interval.bp;
  const double dp_h = interval.dp_h;
  const double dp_l = interval.dp_l;
  // ax is now in [sqrt(3)/2, sqrt(3)) and x = ax·2^m.
  double u = ax - bp;
  double v = ONE / (ax + bp);
  const double ss = u * v;
  const double s_h = clear_lo_fast(ss);
  double t_h = interval.t_h;
  double t_l = ax - (t_h - bp);
  const double s_l = v * ((u - s_h * t_h) - s_h * t_l);
  double s2 = ss * ss;
  double r = s2 * s2 * (L1 + s2 * (L2 + s2 * (L3 + s2 * (L4 + s2 * (L5 + s2 * L6)))));
  r = r + s_l * (s_h + ss);
  s2 = s_h * s_h;
  t_h = clear_lo_fast(THREE + s2 + r);
  t_l = r - ((t_h - THREE) - s2);
  u = s_h * t_h;
  v = s_l * t_h + t_l * ss;
  const double p_hl = clear_lo_fast(u + v);
  const double p_ll = v - (p_hl - u);
  const double z_h = CP_H * p_hl;
  const double z_l = CP_L * p_hl + p_ll * CP + dp_l;
  const double dm = static_cast<double>(m);
  const double t1 = clear_lo_fast(((z_h + z_l) + dp_h) + dm);
  const double t2 = z_l - (((t1 - dm) - dp_h) - z_h);

  // Product step: z = y·log2(x) = p_h + p_l, p_h exact.
  const double y1 = clear_lo_fast(y);
  const double p_l = (y - y1) * t1 + y * t2;
  double p_h = y1 * t1;
  const double z = p_l + p_h;
  if (z > Z_OVERFLOW || (z == Z_OVERFLOW && p_l + OVT > z - p_h)) [[unlikely]]
    return marker_nan;
  if (z < Z_UNDERFLOW || (z == Z_UNDERFLOW && p_l <= z - p_h)) [[unlikely]]
    return 0.0;

  // Exponential step: 2^z = 2^n·e^g. |z| with its low word cleared exceeds 0.5 exactly when
  // the magnitude of z's high word exceeds 0.5's.
  std::int32_t n = 0;
  const double zc_magnitude = and_bits(z, MAGNITUDE_HI_WORD_MASK);
  if (zc_magnitude > HALF) [[likely]] {
    // n_signed is the whole number nearest z, halves away from zero; n is read back for
    // the scaling at the end.
    const double n_signed = detail::power_nearest_whole(zc_magnitude, z);
    n = truncate_to_int32(n_signed);
    p_h = p_h - n_signed;
  }
  const double t = clear_lo_fast(p_l + p_h);
  const double w = (p_l - (t - p_h)) * LN2;
  const double g = t * LN2 + w;
  const double tt = g * g;
  const double h = g - tt * (P1 + tt * (P2 + tt * (P3 + tt * (P4 + tt * P5))));
  const double rr = (g * h) / (h - TWO);
  const double f = ONE - (rr - g);
  const std::int32_t ef = exponent_field(f);
  // hi(f) + n·EXP_UNIT_HI as one 64-bit addition in the vector register.
  if (ef + n >= 1) [[likely]]
    return add_bits(f, static_cast<std::uint64_t>(static_cast<std::int64_t>(n)) << EXP_SHIFT);
  // Subnormal result: the multiplication by 2^-54 is the only rounding, and FTZ would
  // flush it.
  const double scaled = with_exponent_field(f, ef + n + TWOM54_EXPONENT);
  if (scope == nullptr) return subnormal_result_in_default_modes(scaled);
  return subnormal_result(scaled);
}

// The general path for an x that is not a positive normal number: NaNs, +infinity and
// subnormals, in the order the checks have always been made.
[[gnu::noinline, gnu::cold]] double general_path_unusual_x(double x, double y,
                                                           modes scope) noexcept {
  // A subnormal x, negative ones included (x < 0 reads them as -0 under DAZ), in the
  // default modes.
  if (scope == nullptr && is_subnormal(x)) return power_in_default_modes(x, y);
  // NaNs first: the steps below would mask a NaN x's exponent field into an ordinary number.
  if (is_nan(x)) return quieted(x);
  if (is_nan(y)) return quieted(y);
  if (bits(y) == HALF_BITS) return sqrt_rounded(x);
  if (lo(x) == 0 && hi_signed(x) == INFINITY_HI) return y > 0 ? x : ONE / x;
  // A subnormal x is scaled by 2^53 so that its exponent field is not zero.
  return log_exp_steps(x * TWO53, -EXP_BIAS - TWO53_EXPONENT, y, scope);
}

// x > 0, or x is a NaN.
[[gnu::always_inline]] inline double general_path(double x, double y, modes scope) noexcept {
  if (bits(x) - MIN_NORMAL_BITS >= POS_INF_BITS - MIN_NORMAL_BITS) [[unlikely]]
    return general_path_unusual_x(x, y, scope);
  if (is_nan(y)) [[unlikely]]
    return quieted(y);
  // Special values. Only y = 0.5 and x = 1 (+infinity above) are settled before the logarithm.
  if (bits(y) == HALF_BITS) [[unlikely]]
    return sqrt_rounded(x);
  if (bits(x) == ONE_BITS) [[unlikely]]
    return y > 0 ? x : ONE / x;
  return log_exp_steps(x, -EXP_BIAS, y, scope);
}

// The large-exponent path raises its own overflow before exp_guarded could.
static_assert(T_OVERFLOW < EXP_OVERFLOW_LIMIT);

// The large-exponent path: |y| > 2147483647, y not a NaN.
// A subnormal x under DAZ compares as zero, so x < 0 neither holds for a negative one nor
// raises the denormal flag for any: the negative one is told apart with the NaNs, the
// positive one where it must end, the overflow or underflow of t (|log(x)| > 708 and
// |y| > 2^31), after log has normalised it on the bits. What it computed there raises
// nothing that the default modes' computation, the same operations again, would not.
[[gnu::always_inline]] inline double large_exponent_steps(double x, double y,
                                                          modes scope) noexcept {
  if (x < 0) return raise_and_continue(platform::EXC_POWER_DOMAIN, scope);
  // NaNs and a negative subnormal under DAZ: every other x with the sign bit set is below
  // zero, and ±0 never gets here.
  if (bits(x) > POS_INF_BITS) [[unlikely]] {
    if (is_nan(x)) return quieted(x);
    return power_in_default_modes(x, y);
  }
  // x > 0 here: log reports nothing. The rounding direction is to nearest (the probe in the
  // front end, or the default modes), so log need not test it again.
  // x = 1 and y = ±infinity make 0·infinity, the default NaN (product()).
  const double t = product(detail::log_positive_nearest(x), y);
  if (t > T_OVERFLOW) {
    if (scope == nullptr && is_subnormal(x)) return power_in_default_modes(x, y);
    return raise_and_continue(platform::EXC_FLT_OVERFLOW, scope);
  }
  if (t < T_UNDERFLOW) {
    if (scope == nullptr && is_subnormal(x)) return power_in_default_modes(x, y);
    return 0.0;
  }
  // A NaN t (x = 1, y = ±infinity) passes through exp_guarded unchanged, and
  // t <= T_OVERFLOW keeps exp_guarded from raising. t is 0, a NaN or at least 2^-22 in
  // magnitude (|log(x)| >= 2^-53 for x other than 1), never subnormal.
  return detail::exp_guarded_nearest(t);
}

// The path in the caller's modes, out of line: it keeps no scope across its calls.
[[gnu::noinline]] double large_exponent_path(double x, double y) noexcept {
  return large_exponent_steps(x, y, nullptr);
}

// power's front end and paths, in the caller's modes (scope nullptr) or in the default ones.
// x = 0 is a test of x's bits, whose shift also leaves the exponent field on top for the
// whole-number path. Every path that goes on computes with x, so x's comparison flags are
// raised as by a floating-point zero test, but for y = 0 (compare_for_flags).
double power_without_probe(double x, double y) noexcept;

// `probe`: the rounding direction is still to be tested, after the zero branch, which rounds
// nothing.
[[gnu::always_inline]] inline double power_steps(double x, double y, modes scope,
                                                 bool probe = false) noexcept {
  const std::uint64_t x_unsigned = bits(x) << 1;  // the sign shifted out
  if (x_unsigned == 0) {
    if (y != 0) return 0.0;
    // Under DAZ a subnormal y compares equal to zero.
    if (scope == nullptr && (bits(y) << 1) != 0) [[unlikely]]
      return power_in_default_modes(x, y);
    return ONE;
  }
  if (probe && !fpenv::probe_chosen_and_rounds_to_nearest()) [[unlikely]]
    return power_without_probe(x, y);

  if (y < NEG_WHOLE_LIMIT || y > WHOLE_LIMIT)
    return scope == nullptr ? large_exponent_path(x, y) : large_exponent_steps(x, y, scope);

  // |y| <= 2147483647 or y is NaN here; a NaN truncates to INT32_MIN and never compares equal.
  std::int32_t n = truncate_to_int32(y);
  if (static_cast<double>(n) == y) {
    const std::uint64_t field = x_unsigned >> (EXP_SHIFT + 1);
    const whole_power_limit& limit = WHOLE_POWER_LIMITS[field];
    // No n <= 0 exceeds the positive limit.
    if (scope == nullptr && n > limit.positive) [[unlikely]]
      return power_in_default_modes(x, y);
    // Kept opaque so that 1.0 * x is computed and a signalling NaN x comes back quieted.
    double result = opaque(ONE);
    if (n <= 0) {
      if (n == 0) {
        // y = ±0, or a subnormal y that compared equal to zero under DAZ; a subnormal x would
        // raise the denormal flag only in the default modes.
        if (scope == nullptr && (field == 0 || (bits(y) << 1) != 0)) [[unlikely]]
          return power_in_default_modes(x, y);
        compare_for_flags(x);
        return result;
      }
      if (scope == nullptr && -n > limit.negative) [[unlikely]]
        return power_in_default_modes(x, y);
      x = ONE / x;
      n = -n;
    }
    for (;;) {
      if ((n & 1) != 0) result = result * x;
      n = n >> 1;
      if (n == 0) return result;
      x = x * x;
    }
  }

  if (x < 0) [[unlikely]]
    return raise_and_continue(platform::EXC_POWER_DOMAIN, scope);
  if (scope == nullptr && (bits(y) & ~SIGN_MASK) < TINY_Y_BITS) [[unlikely]]
    return power_in_default_modes(x, y);
  return general_path(x, y, scope);
}

[[gnu::noinline, gnu::cold]] double power_in_default_modes(double x, double y) noexcept {
  const fpenv::default_modes scope;
  fpenv::pin(x);
  fpenv::pin(y);
  double result = power_steps(x, y, &scope);
  fpenv::pin(result);
  return result;
}

// The first call, and processors without the probe.
[[gnu::noinline, gnu::cold]] double power_without_probe(double x, double y) noexcept {
  if (!fpenv::rounds_to_nearest()) return power_in_default_modes(x, y);
  return power_steps(x, y, nullptr);
}

}  // namespace

// Every way off the common path is a tail call, so that it needs no stack frame. Where the
// instruction set tests the modes on entry (fp_environment.hpp), any mode takes the whole
// function in the default ones.
double power(double x, double y) noexcept {
  if (!fpenv::default_on_entry()) [[unlikely]]
    return power_in_default_modes(x, y);
  return power_steps(x, y, nullptr, true);
}

}  // namespace mcn::numeric
