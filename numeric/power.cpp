// power: the front end, the whole-number path, the large-exponent path and the general path.
//
// The general path is the classic log2/exp2 power algorithm: log2(x) as t1 + t2 with t1
// short, the product with y split so that its high part is exact, then 2^z. Every formula
// is evaluated exactly as written, one rounding per operation; the results to the last bit
// depend on that order. High-word arithmetic is signed 32-bit.
#include "numeric/power.hpp"

#include "numeric/double_bits.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/log.hpp"
#include "platform/raise.hpp"

namespace mcn::numeric {
namespace {

// Front end.
inline constexpr std::uint64_t WHOLE_LIMIT_BITS = 0x41DF'FFFF'FFC0'0000;      // 2147483647.0
inline constexpr std::uint64_t NEG_WHOLE_LIMIT_BITS = 0xC1DF'FFFF'FFC0'0000;  // -2147483647.0
inline constexpr std::uint64_t T_OVERFLOW_BITS = 0x4086'2E42'FEFA'39EF;       // 709.782712893384
inline constexpr std::uint64_t T_UNDERFLOW_BITS = 0xC086'232B'DD76'683C;      // -708.3964185
inline constexpr std::uint64_t LARGEST_BITS = 0x7FEF'FFFF'FFFF'FFFF;     // 1.7976931348623157e+308
inline constexpr std::uint64_t ONE_BITS = 0x3FF0'0000'0000'0000;         // 1.0
inline constexpr std::uint64_t MIN_NORMAL_BITS = 0x0010'0000'0000'0000;  // 2^-1022
inline constexpr std::uint64_t INFINITY_BITS = 0x7FF0'0000'0000'0000;    // +infinity
inline constexpr std::uint64_t HALF_BITS = 0x3FE0'0000'0000'0000;        // 0.5

// General path.
inline constexpr std::uint64_t TWO53_BITS = 0x4340'0000'0000'0000;  // 9007199254740992.0 (2^53)
inline constexpr std::uint64_t THREE_BITS = 0x4008'0000'0000'0000;  // 3.0
inline constexpr std::uint64_t TWO_BITS = 0x4000'0000'0000'0000;    // 2.0
inline constexpr std::uint64_t BP1_BITS = 0x3FF8'0000'0000'0000;    // 1.5
inline constexpr std::uint64_t DP_H1_BITS = 0x3FE2'B803'4000'0000;  // 0.5849624872207642
inline constexpr std::uint64_t DP_L1_BITS = 0x3E4C'FDEB'43CF'D006;  // 1.350039202129749e-08
inline constexpr std::uint64_t L1_BITS = 0x3FE3'3333'3333'3303;     // 0.5999999999999946
inline constexpr std::uint64_t L2_BITS = 0x3FDB'6DB6'DB6F'ABFF;     // 0.4285714285785502
inline constexpr std::uint64_t L3_BITS = 0x3FD5'5555'518F'264D;     // 0.33333332981837743
inline constexpr std::uint64_t L4_BITS = 0x3FD1'7460'A91D'4101;     // 0.272728123808534
inline constexpr std::uint64_t L5_BITS = 0x3FCD'864A'93C9'DB65;     // 0.23066074577556175
inline constexpr std::uint64_t L6_BITS = 0x3FCA'7E28'4A45'4EEF;     // 0.20697501780033842
inline constexpr std::uint64_t CP_BITS = 0x3FEE'C709'DC3A'03FD;  // 0.9617966939259756 (2/(3 ln 2))
inline constexpr std::uint64_t CP_H_BITS = 0x3FEE'C709'E000'0000;  // 0.9617967009544373
inline constexpr std::uint64_t CP_L_BITS = 0xBE3E'2FE0'145B'01F5;  // -7.028461650952758e-09
inline constexpr std::uint64_t OVT_BITS = 0x3C97'1547'652B'82FE;   // 8.008566259537294e-17
inline constexpr std::uint64_t LG2_BITS = 0x3FE6'2E42'FEFA'39EF;   // 0.6931471805599453 (ln 2)
inline constexpr std::uint64_t P1_BITS = 0x3FC5'5555'5555'553E;    // 0.16666666666666602
inline constexpr std::uint64_t P2_BITS = 0xBF66'C16C'16BE'BD93;    // -0.0027777777777015593
inline constexpr std::uint64_t P3_BITS = 0x3F11'566A'AF25'DE2C;    // 6.613756321437934e-05
inline constexpr std::uint64_t P4_BITS = 0xBEBB'BD41'C5D2'6BF1;    // -1.6533902205465252e-06
inline constexpr std::uint64_t P5_BITS = 0x3E66'3769'72BE'A4D0;    // 4.1381367970572385e-08
inline constexpr std::uint64_t TWOM54_BITS =
    0x3C90'0000'0000'0000;  // 5.551115123125783e-17 (2^-54)
inline constexpr std::uint64_t Z_OVERFLOW_BITS = 0x4090'0000'0000'0000;   // 1024.0
inline constexpr std::uint64_t Z_UNDERFLOW_BITS = 0xC090'CC00'0000'0000;  // -1075.0

inline constexpr double WHOLE_LIMIT = from_bits(WHOLE_LIMIT_BITS);
inline constexpr double NEG_WHOLE_LIMIT = from_bits(NEG_WHOLE_LIMIT_BITS);
inline constexpr double T_OVERFLOW = from_bits(T_OVERFLOW_BITS);
inline constexpr double T_UNDERFLOW = from_bits(T_UNDERFLOW_BITS);
inline constexpr double LARGEST = from_bits(LARGEST_BITS);
inline constexpr double ONE = from_bits(ONE_BITS);
inline constexpr double TWO53 = from_bits(TWO53_BITS);
inline constexpr double THREE = from_bits(THREE_BITS);
inline constexpr double TWO = from_bits(TWO_BITS);
inline constexpr double L1 = from_bits(L1_BITS);
inline constexpr double L2 = from_bits(L2_BITS);
inline constexpr double L3 = from_bits(L3_BITS);
inline constexpr double L4 = from_bits(L4_BITS);
inline constexpr double L5 = from_bits(L5_BITS);
inline constexpr double L6 = from_bits(L6_BITS);
inline constexpr double CP = from_bits(CP_BITS);
inline constexpr double CP_H = from_bits(CP_H_BITS);
inline constexpr double CP_L = from_bits(CP_L_BITS);
inline constexpr double OVT = from_bits(OVT_BITS);
inline constexpr double LG2 = from_bits(LG2_BITS);
inline constexpr double P1 = from_bits(P1_BITS);
inline constexpr double P2 = from_bits(P2_BITS);
inline constexpr double P3 = from_bits(P3_BITS);
inline constexpr double P4 = from_bits(P4_BITS);
inline constexpr double P5 = from_bits(P5_BITS);
inline constexpr double TWOM54 = from_bits(TWOM54_BITS);
inline constexpr double Z_OVERFLOW = from_bits(Z_OVERFLOW_BITS);
inline constexpr double Z_UNDERFLOW = from_bits(Z_UNDERFLOW_BITS);
static_assert(WHOLE_LIMIT == 2147483647.0 && NEG_WHOLE_LIMIT == -2147483647.0);
static_assert(LARGEST == 0x1.fffffffffffffp1023 && TWO53 == 0x1p53 && TWOM54 == 0x1p-54);
static_assert(THREE == 3.0 && TWO == 2.0 && from_bits(BP1_BITS) == 1.5);
static_assert(Z_OVERFLOW == 1024.0 && Z_UNDERFLOW == -1075.0);

// High-word thresholds and field arithmetic of the general path.
inline constexpr std::int32_t MIN_NORMAL_HI = 0x0010'0000;  // high word of 2^-1022
inline constexpr std::int32_t ONE_HI = 0x3FF0'0000;         // high word of 1.0
inline constexpr std::int32_t INFINITY_HI = 0x7FF0'0000;    // high word of +infinity
inline constexpr std::int32_t HALF_HI = 0x3FE0'0000;        // high word of 0.5
inline constexpr std::int32_t EXP_UNIT_HI = 0x0010'0000;    // one step of the exponent field
inline constexpr std::int32_t EXP_BIAS = 1023;
inline constexpr std::int32_t TWO53_EXPONENT = 53;            // log2 of TWO53
inline constexpr std::int32_t TWOM54_EXPONENT = 54;           // -log2 of TWOM54
inline constexpr std::int32_t SQRT3_HALF_FRACTION = 0x3988E;  // fraction hi bits of sqrt(3/2)
inline constexpr std::int32_t SQRT3_FRACTION = 0xBB67A;       // fraction hi bits of sqrt(3)
// t_h's high word: half of hi(ax) with the exponent bias restored, plus the leading bit
// of bp[k] (k = 1 adds 0.5 at bit 18).
inline constexpr std::int32_t T_H_EXPONENT_HI = 0x2000'0000;
inline constexpr std::int32_t T_H_LEADING_HI = 0x0008'0000;
inline constexpr int T_H_K_SHIFT = 18;
// The same as whole patterns: t_h for k = 0 less hi(ax) >> 1, and what k = 1 adds.
inline constexpr std::uint64_t T_H_BASE = std::uint64_t{T_H_EXPONENT_HI + T_H_LEADING_HI} << 32;
inline constexpr std::uint64_t T_H_K1 = std::uint64_t{1 << T_H_K_SHIFT} << 32;
static_assert((T_H_BASE & T_H_K1) == 0);

// The same interval selection on ax1 = 1.fraction, as doubles and masks.
inline constexpr std::uint64_t FRACTION_MASK = 0x000F'FFFF'FFFF'FFFF;  // all 52 fraction bits
inline constexpr std::uint64_t MAGNITUDE_HI_WORD_MASK = HI_WORD_MASK & ~SIGN_MASK;
inline constexpr int EXP_SHIFT = 52;  // exponent field position in the whole pattern
inline constexpr std::uint64_t EXP_LOW_BIT = 0x0010'0000'0000'0000;    // lowest exponent bit
inline constexpr std::uint64_t BP_K1_BIT = BP1_BITS ^ ONE_BITS;        // 1.5 = 1.0 | this bit
inline constexpr double K1_FROM = from_bits(0x3FF3'988F'0000'0000);    // 1.2247467041015625
inline constexpr double WRAP_FROM = from_bits(0x3FFB'B67A'0000'0000);  // 1.7320480346679688
static_assert(hi(K1_FROM) == (ONE_HI | (SQRT3_HALF_FRACTION + 1)));
static_assert(hi(WRAP_FROM) == (ONE_HI | SQRT3_FRACTION));
static_assert((ONE_BITS | BP_K1_BIT) == BP1_BITS);
static_assert(EXP_LOW_BIT == std::uint64_t{EXP_UNIT_HI} << 32 && EXP_LOW_BIT >> EXP_SHIFT == 1);
static_assert(hi(from_bits(HALF_BITS)) == HALF_HI);
static_assert(hi(from_bits(MIN_NORMAL_BITS)) == MIN_NORMAL_HI &&
              hi(from_bits(INFINITY_BITS)) == INFINITY_HI);

// Raises `code`; when a handler continues execution, power returns the largest finite double.
double raise_and_continue(std::uint32_t code) noexcept {
  platform::raise_exception(code);
  return LARGEST;
}

// The logarithm, product and exponential steps for a positive normal ax = x·2^(m + 1023),
// the caller having settled NaNs and the special values. Inlined into both callers so that
// the common case (a normal x) runs straight through.
[[gnu::always_inline]] inline double log_exp_steps(double ax, std::int32_t m, double y) noexcept {
  // Logarithm step: log2(x) = t1 + t2.
  // The interval of ax's fraction decides k and whether ax moves down one binade (wrap),
  // without branches: m from the high word in an integer register, the rest with masks in
  // the vector register. ax1 < K1_FROM is j <= SQRT3_HALF_FRACTION, ax1 < WRAP_FROM is
  // j < SQRT3_FRACTION.
  const std::int32_t hx = hi_signed(ax);
  const std::int32_t j = hx & static_cast<std::int32_t>(FRACTION_MASK_HI);
  m = m + (hx >> EXP_SHIFT_HI) + static_cast<std::int32_t>(j >= SQRT3_FRACTION);

  const __m128d ax1 =
      _mm_or_pd(_mm_and_pd(_mm_set_sd(ax), as_mask(FRACTION_MASK)), as_mask(ONE_BITS));
  const __m128d below_k1 = _mm_cmplt_sd(ax1, _mm_set_sd(K1_FROM));
  const __m128d below_wrap = _mm_cmplt_sd(ax1, _mm_set_sd(WRAP_FROM));
  const __m128d k1 = _mm_andnot_pd(below_k1, below_wrap);
  // Clearing the lowest exponent bit of ax1 (field 0x3FF) halves it exactly.
  const __m128d axv = _mm_xor_pd(ax1, _mm_andnot_pd(below_wrap, as_mask(EXP_LOW_BIT)));
  ax = _mm_cvtsd_f64(axv);
  const double bp = _mm_cvtsd_f64(_mm_or_pd(as_mask(ONE_BITS), _mm_and_pd(k1, as_mask(BP_K1_BIT))));
  const double dp_h = _mm_cvtsd_f64(_mm_and_pd(k1, as_mask(DP_H1_BITS)));  // +0.0 for k = 0
  const double dp_l = _mm_cvtsd_f64(_mm_and_pd(k1, as_mask(DP_L1_BITS)));
  // t_h's high word, (hi(ax) >> 1 | T_H_EXPONENT_HI) + T_H_LEADING_HI + (k << T_H_K_SHIFT):
  // bit 29 of hi(ax) >> 1 is clear, so the OR is an addition, and the sum stays below 2^31.
  const __m128i t_h_bits = _mm_add_epi64(
      _mm_and_si128(_mm_srli_epi64(_mm_castpd_si128(axv), 1),
                    _mm_castpd_si128(as_mask(HI_WORD_MASK))),
      _mm_castpd_si128(_mm_or_pd(as_mask(T_H_BASE), _mm_and_pd(k1, as_mask(T_H_K1)))));
  // ax is now in [sqrt(3)/2, sqrt(3)) and x = ax·2^m.
  double u = ax - bp;
  double v = ONE / (ax + bp);
  const double ss = u * v;
  const double s_h = clear_lo_fast(ss);
  double t_h = _mm_cvtsd_f64(_mm_castsi128_pd(t_h_bits));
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
  // the magnitude of z's high word exceeds HALF_HI.
  std::int32_t n = 0;
  const double zc_magnitude = and_bits(z, MAGNITUDE_HI_WORD_MASK);
  if (zc_magnitude > from_bits(HALF_BITS)) [[likely]] {
    // z with its low word cleared has at most 21 significant bits and |z| <= 1075, so
    // adding 0.5 is exact and truncating rounds halves away from zero. The conversions stay
    // in the vector register (the upper lane is zero and converts silently); z's sign is
    // put on the whole number there, and n is read back for the scaling at the end.
    const __m128i n_magnitude = _mm_cvttpd_epi32(_mm_set_sd(zc_magnitude + from_bits(HALF_BITS)));
    const double n_signed =
        or_bits(_mm_cvtsd_f64(_mm_cvtepi32_pd(n_magnitude)), and_bits(z, SIGN_MASK));
    n = truncate_to_int32(n_signed);
    p_h = p_h - n_signed;
  }
  const double t = clear_lo_fast(p_l + p_h);
  const double w = (p_l - (t - p_h)) * LG2;
  const double g = t * LG2 + w;
  const double tt = g * g;
  const double h = g - tt * (P1 + tt * (P2 + tt * (P3 + tt * (P4 + tt * P5))));
  const double rr = (g * h) / (h - TWO);
  const double f = ONE - (rr - g);
  const std::int32_t ef = exponent_field(f);
  // hi(f) + n·EXP_UNIT_HI as one 64-bit addition in the vector register.
  if (ef + n >= 1) [[likely]]
    return add_bits(f, static_cast<std::uint64_t>(static_cast<std::int64_t>(n)) << EXP_SHIFT);
  // Subnormal result: the multiplication by 2^-54 is the only rounding.
  return with_exponent_field(f, ef + n + TWOM54_EXPONENT) * TWOM54;
}

// The general path for an x that is not a positive normal number: NaNs, +infinity and
// subnormals, in the order the checks have always been made.
[[gnu::noinline, gnu::cold]] double general_path_unusual_x(double x, double y) noexcept {
  // NaNs first: the steps below would mask a NaN x's exponent field into an ordinary number.
  if (is_nan(x)) return quieted(x);
  if (is_nan(y)) return quieted(y);
  if (bits(y) == HALF_BITS) return sqrt_rounded(x);
  if (lo(x) == 0 && hi_signed(x) == INFINITY_HI) return y > 0 ? x : ONE / x;
  // A subnormal x is scaled by 2^53 so that its exponent field is not zero.
  return log_exp_steps(x * TWO53, -EXP_BIAS - TWO53_EXPONENT, y);
}

// x > 0, or x is a NaN.
double general_path(double x, double y) noexcept {
  if (bits(x) - MIN_NORMAL_BITS >= INFINITY_BITS - MIN_NORMAL_BITS) [[unlikely]]
    return general_path_unusual_x(x, y);
  if (is_nan(y)) [[unlikely]]
    return quieted(y);
  // Special values. Only y = 0.5 and x = 1 (+infinity above) are settled before the logarithm.
  if (bits(y) == HALF_BITS) [[unlikely]]
    return sqrt_rounded(x);
  if (bits(x) == ONE_BITS) [[unlikely]]
    return y > 0 ? x : ONE / x;
  return log_exp_steps(x, -EXP_BIAS, y);
}

// The large-exponent path: |y| > 2147483647, y not a NaN.
[[gnu::noinline]] double large_exponent_path(double x, double y) noexcept {
  if (x < 0) return raise_and_continue(platform::EXC_POWER_DOMAIN);
  if (is_nan(x)) return quieted(x);
  const double t = numeric::log(x) * y;  // x > 0 here: log reports nothing
  if (t > T_OVERFLOW) return raise_and_continue(platform::EXC_FLT_OVERFLOW);
  if (t < T_UNDERFLOW) return 0.0;
  // A NaN t (x = 1, y = ±infinity) passes through exp_guarded unchanged.
  return exp_guarded(t);
}

}  // namespace

double power(double x, double y) noexcept {
  if (x == 0) return y == 0 ? ONE : 0.0;

  if (y < NEG_WHOLE_LIMIT || y > WHOLE_LIMIT) return large_exponent_path(x, y);

  // |y| <= 2147483647 or y is NaN here; a NaN truncates to INT32_MIN and never compares equal.
  std::int32_t n = truncate_to_int32(y);
  if (static_cast<double>(n) == y) {
    // Kept opaque so that 1.0 * x is computed and a signalling NaN x comes back quieted.
    double result = opaque(ONE);
    if (n < 0) {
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
    return raise_and_continue(platform::EXC_POWER_DOMAIN);
  return general_path(x, y);
}

}  // namespace mcn::numeric
