// The general path of power on a vector of lanes, written once over a small set of vector
// operations that each instruction set's file supplies.
//
// Each lane runs the scalar general path's sequence of double operations unchanged: the
// same operations on the same operands in the same order, so every result is bit for bit
// the scalar one. Branches of the scalar code become masks: both sides are computed and the
// lane's own side is kept. Lanes that the general path's main computation does not serve
// (zero, negative, infinite, NaN or unit x; NaN, whole, large or one-half y) are reported
// in the mask and computed by the scalar power, in element order, so they raise exactly
// what the scalar routine raises.
//
// Only for inclusion by the per-instruction-set files: everything here has internal
// linkage, so each file gets its own copy compiled for its own instruction set and no
// copy can be chosen for another file by the linker.
#pragma once

#include <emmintrin.h>

#include <bit>
#include <cstddef>
#include <cstdint>

#include "numeric/power.hpp"

namespace mcn::numeric {
namespace {
namespace kernel {

constexpr double from_pattern(std::uint64_t b) { return std::bit_cast<double>(b); }

// Bit patterns of the general path's constants, the same as the scalar routine's.
inline constexpr double ONE = from_pattern(0x3FF0'0000'0000'0000);              // 1.0
inline constexpr double TWO = from_pattern(0x4000'0000'0000'0000);              // 2.0
inline constexpr double THREE = from_pattern(0x4008'0000'0000'0000);            // 3.0
inline constexpr double HALF = from_pattern(0x3FE0'0000'0000'0000);             // 0.5
inline constexpr double INF = from_pattern(0x7FF0'0000'0000'0000);              // +infinity
inline constexpr double WHOLE_LIMIT = from_pattern(0x41DF'FFFF'FFC0'0000);      // 2147483647.0
inline constexpr double NEG_WHOLE_LIMIT = from_pattern(0xC1DF'FFFF'FFC0'0000);  // -2147483647.0
inline constexpr double TWO53 = from_pattern(0x4340'0000'0000'0000);            // 2^53
inline constexpr double BP1 = from_pattern(0x3FF8'0000'0000'0000);              // 1.5
inline constexpr double DP_H1 = from_pattern(0x3FE2'B803'4000'0000);   // 0.5849624872207642
inline constexpr double DP_L1 = from_pattern(0x3E4C'FDEB'43CF'D006);   // 1.350039202129749e-08
inline constexpr double L1 = from_pattern(0x3FE3'3333'3333'3303);      // 0.5999999999999946
inline constexpr double L2 = from_pattern(0x3FDB'6DB6'DB6F'ABFF);      // 0.4285714285785502
inline constexpr double L3 = from_pattern(0x3FD5'5555'518F'264D);      // 0.33333332981837743
inline constexpr double L4 = from_pattern(0x3FD1'7460'A91D'4101);      // 0.272728123808534
inline constexpr double L5 = from_pattern(0x3FCD'864A'93C9'DB65);      // 0.23066074577556175
inline constexpr double L6 = from_pattern(0x3FCA'7E28'4A45'4EEF);      // 0.20697501780033842
inline constexpr double CP = from_pattern(0x3FEE'C709'DC3A'03FD);      // 0.9617966939259756
inline constexpr double CP_H = from_pattern(0x3FEE'C709'E000'0000);    // 0.9617967009544373
inline constexpr double CP_L = from_pattern(0xBE3E'2FE0'145B'01F5);    // -7.028461650952758e-09
inline constexpr double OVT = from_pattern(0x3C97'1547'652B'82FE);     // 8.008566259537294e-17
inline constexpr double LG2 = from_pattern(0x3FE6'2E42'FEFA'39EF);     // 0.6931471805599453
inline constexpr double P1 = from_pattern(0x3FC5'5555'5555'553E);      // 0.16666666666666602
inline constexpr double P2 = from_pattern(0xBF66'C16C'16BE'BD93);      // -0.0027777777777015593
inline constexpr double P3 = from_pattern(0x3F11'566A'AF25'DE2C);      // 6.613756321437934e-05
inline constexpr double P4 = from_pattern(0xBEBB'BD41'C5D2'6BF1);      // -1.6533902205465252e-06
inline constexpr double P5 = from_pattern(0x3E66'3769'72BE'A4D0);      // 4.1381367970572385e-08
inline constexpr double TWOM54 = from_pattern(0x3C90'0000'0000'0000);  // 2^-54
inline constexpr double Z_OVERFLOW = from_pattern(0x4090'0000'0000'0000);   // 1024.0
inline constexpr double Z_UNDERFLOW = from_pattern(0xC090'CC00'0000'0000);  // -1075.0
inline constexpr double MARKER = from_pattern(MARKER_NAN_BITS);
inline constexpr double LO_WORD = from_pattern(0x0000'0000'FFFF'FFFF);    // low-word mask
inline constexpr double HI_WORD = from_pattern(0xFFFF'FFFF'0000'0000);    // high-word mask
inline constexpr double MAGNITUDE = from_pattern(0x7FFF'FFFF'FFFF'FFFF);  // all but the sign
static_assert(ONE == 1.0 && TWO == 2.0 && THREE == 3.0 && HALF == 0.5 && BP1 == 1.5);
static_assert(WHOLE_LIMIT == 2147483647.0 && NEG_WHOLE_LIMIT == -2147483647.0);
static_assert(TWO53 == 0x1p53 && TWOM54 == 0x1p-54);
static_assert(Z_OVERFLOW == 1024.0 && Z_UNDERFLOW == -1075.0);

// High-word constants, as 32-bit lane values.
inline constexpr int MIN_NORMAL_HI = 0x0010'0000;  // high word of 2^-1022
inline constexpr int ONE_HI = 0x3FF0'0000;         // high word of 1.0
inline constexpr int HALF_HI = 0x3FE0'0000;        // high word of 0.5
inline constexpr int MAGNITUDE_HI = 0x7FFF'FFFF;   // high word without the sign
inline constexpr int FRACTION_HI = 0x000F'FFFF;    // top 20 fraction bits
inline constexpr int EXP_MASK_HI = 0x7FF0'0000;    // exponent field of the high word
inline constexpr int EXP_FIELD_MAX = 0x7FF;        // exponent field after the shift
inline constexpr int EXP_SHIFT = 20;               // exponent field position in hi
inline constexpr int HI_SHIFT = 32;                // the high word's place in the pattern
inline constexpr int SIGN_SHIFT = 31;              // arithmetic shift: 0 or -1 by the sign
inline constexpr int EXP_BIAS = 1023;
inline constexpr int TWO53_EXPONENT = 53;
inline constexpr int TWOM54_EXPONENT = 54;
inline constexpr int SQRT3_HALF_FRACTION = 0x3988E;  // fraction hi bits of sqrt(3/2)
inline constexpr int SQRT3_FRACTION = 0xBB67A;       // fraction hi bits of sqrt(3)
inline constexpr int EXP_UNIT_HI = 0x0010'0000;      // one step of the exponent field
inline constexpr int T_H_EXPONENT_HI = 0x2000'0000;  // t_h: the bias restored after halving
inline constexpr int T_H_LEADING_HI = 0x0008'0000;   // t_h: leading bit of bp[k]
inline constexpr int T_H_K1_HI = 0x0004'0000;        // t_h: k = 1 adds 0.5 at bit 18

// Integer operations on 32-bit lanes holding high words; both instruction sets keep four
// of them in one 128-bit register.
struct int32x4_ops {
  using vi = __m128i;
  static vi isplat(int v) { return _mm_set1_epi32(v); }
  static vi iadd(vi a, vi b) { return _mm_add_epi32(a, b); }
  static vi isub(vi a, vi b) { return _mm_sub_epi32(a, b); }
  static vi iand(vi a, vi b) { return _mm_and_si128(a, b); }
  static vi ior(vi a, vi b) { return _mm_or_si128(a, b); }
  static vi ixor(vi a, vi b) { return _mm_xor_si128(a, b); }
  static vi iandnot(vi a, vi b) { return _mm_andnot_si128(a, b); }  // ~a & b
  static vi icmpgt(vi a, vi b) { return _mm_cmpgt_epi32(a, b); }
  static vi icmplt(vi a, vi b) { return _mm_cmplt_epi32(a, b); }
  static vi israi(vi a, int n) { return _mm_srai_epi32(a, n); }
  static vi islli(vi a, int n) { return _mm_slli_epi32(a, n); }
};

// Two vectors of an instruction set's operations as one: every step is issued for both
// halves, which are independent, so the processor overlaps their long dependency chains.
template <class B>
struct pair_ops {
  struct vd {
    typename B::vd a, b;
  };
  struct vi {
    typename B::vi a, b;
  };
  static constexpr std::size_t WIDTH = 2 * B::WIDTH;

  static vd load(const double* p) { return {B::load(p), B::load(p + B::WIDTH)}; }
  static void store(double* p, vd v) {
    B::store(p, v.a);
    B::store(p + B::WIDTH, v.b);
  }
  static int movemask(vd v) {
    return B::movemask(v.a) | B::movemask(v.b) << static_cast<int>(B::WIDTH);
  }
  static vd set1(double v) { return {B::set1(v), B::set1(v)}; }
  static vi isplat(int v) { return {B::isplat(v), B::isplat(v)}; }

  static vd add(vd x, vd y) { return {B::add(x.a, y.a), B::add(x.b, y.b)}; }
  static vd sub(vd x, vd y) { return {B::sub(x.a, y.a), B::sub(x.b, y.b)}; }
  static vd mul(vd x, vd y) { return {B::mul(x.a, y.a), B::mul(x.b, y.b)}; }
  static vd div(vd x, vd y) { return {B::div(x.a, y.a), B::div(x.b, y.b)}; }
  static vd and_(vd x, vd y) { return {B::and_(x.a, y.a), B::and_(x.b, y.b)}; }
  static vd or_(vd x, vd y) { return {B::or_(x.a, y.a), B::or_(x.b, y.b)}; }
  static vd andnot(vd x, vd y) { return {B::andnot(x.a, y.a), B::andnot(x.b, y.b)}; }
  static vd cmp_eq(vd x, vd y) { return {B::cmp_eq(x.a, y.a), B::cmp_eq(x.b, y.b)}; }
  static vd cmp_neq(vd x, vd y) { return {B::cmp_neq(x.a, y.a), B::cmp_neq(x.b, y.b)}; }
  static vd cmp_lt(vd x, vd y) { return {B::cmp_lt(x.a, y.a), B::cmp_lt(x.b, y.b)}; }
  static vd cmp_le(vd x, vd y) { return {B::cmp_le(x.a, y.a), B::cmp_le(x.b, y.b)}; }
  static vd cmp_gt(vd x, vd y) { return {B::cmp_gt(x.a, y.a), B::cmp_gt(x.b, y.b)}; }
  static vd cmp_ge(vd x, vd y) { return {B::cmp_ge(x.a, y.a), B::cmp_ge(x.b, y.b)}; }
  static vi iadd(vi x, vi y) { return {B::iadd(x.a, y.a), B::iadd(x.b, y.b)}; }
  static vi isub(vi x, vi y) { return {B::isub(x.a, y.a), B::isub(x.b, y.b)}; }
  static vi iand(vi x, vi y) { return {B::iand(x.a, y.a), B::iand(x.b, y.b)}; }
  static vi ior(vi x, vi y) { return {B::ior(x.a, y.a), B::ior(x.b, y.b)}; }
  static vi ixor(vi x, vi y) { return {B::ixor(x.a, y.a), B::ixor(x.b, y.b)}; }
  static vi iandnot(vi x, vi y) { return {B::iandnot(x.a, y.a), B::iandnot(x.b, y.b)}; }
  static vi icmpgt(vi x, vi y) { return {B::icmpgt(x.a, y.a), B::icmpgt(x.b, y.b)}; }
  static vi icmplt(vi x, vi y) { return {B::icmplt(x.a, y.a), B::icmplt(x.b, y.b)}; }
  static vd clear_lo(vd x) { return {B::clear_lo(x.a), B::clear_lo(x.b)}; }
  static vi hi_words(vd x) { return {B::hi_words(x.a), B::hi_words(x.b)}; }
  static vd from_hi(vi x) { return {B::from_hi(x.a), B::from_hi(x.b)}; }
  static vd widen(vi x) { return {B::widen(x.a), B::widen(x.b)}; }
  static vd to_double(vi x) { return {B::to_double(x.a), B::to_double(x.b)}; }
  static vi truncate(vd x) { return {B::truncate(x.a), B::truncate(x.b)}; }
  static vd blend(vd m, vd x, vd y) { return {B::blend(m.a, x.a, y.a), B::blend(m.b, x.b, y.b)}; }
  static vd with_hi(vd x, vi h) { return {B::with_hi(x.a, h.a), B::with_hi(x.b, h.b)}; }
  static vi israi(vi x, int n) { return {B::israi(x.a, n), B::israi(x.b, n)}; }
  static vi islli(vi x, int n) { return {B::islli(x.a, n), B::islli(x.b, n)}; }
};

// Lanes the general path's main computation serves: 0 < x < infinity, x != 1; y not NaN,
// not beyond the whole-number limit, not whole, not 0.5. Every comparison is false for a
// NaN lane.
template <class O>
typename O::vd served_lanes(typename O::vd x, typename O::vd y) {
  using vd = typename O::vd;
  const vd y_whole = O::cmp_eq(O::to_double(O::truncate(y)), y);
  vd served = O::and_(O::cmp_gt(x, O::set1(0.0)), O::cmp_lt(x, O::set1(INF)));
  served = O::and_(served, O::cmp_neq(x, O::set1(ONE)));
  served = O::and_(served, O::cmp_ge(y, O::set1(NEG_WHOLE_LIMIT)));
  served = O::and_(served, O::cmp_le(y, O::set1(WHOLE_LIMIT)));
  served = O::andnot(y_whole, served);
  return O::andnot(O::cmp_eq(y, O::set1(HALF)), served);
}

// The general path for lanes that served_lanes accepts; other lanes get unspecified values.
template <class O>
typename O::vd general_path(typename O::vd x, typename O::vd y) {
  using vd = typename O::vd;
  using vi = typename O::vi;
  const vd one = O::set1(ONE);

  // Logarithm step: log2(x) = t1 + t2. A subnormal x is scaled by 2^53 first.
  const vi subnormal = O::icmplt(O::hi_words(x), O::isplat(MIN_NORMAL_HI));
  vd ax = O::blend(O::widen(subnormal), O::mul(x, O::set1(TWO53)), x);
  const vi hx = O::hi_words(ax);
  vi m = O::iand(subnormal, O::isplat(-TWO53_EXPONENT));
  m = O::isub(O::iadd(m, O::israi(hx, EXP_SHIFT)), O::isplat(EXP_BIAS));
  const vi j = O::iand(hx, O::isplat(FRACTION_HI));
  const vi above_half = O::icmpgt(j, O::isplat(SQRT3_HALF_FRACTION));
  const vi wrap = O::iandnot(O::icmplt(j, O::isplat(SQRT3_FRACTION)), O::isplat(-1));
  const vi k1 = O::iandnot(wrap, above_half);
  // wrap: ax moves down one binade and m up by one (m - (-1)).
  m = O::isub(m, wrap);
  const vi ax_hi = O::isub(O::ior(j, O::isplat(ONE_HI)), O::iand(wrap, O::isplat(EXP_UNIT_HI)));
  ax = O::with_hi(ax, ax_hi);
  const vd k1_mask = O::widen(k1);
  const vd bp = O::blend(k1_mask, O::set1(BP1), one);
  const vd dp_h = O::and_(k1_mask, O::set1(DP_H1));  // dp_h[0] = dp_l[0] = +0.0
  const vd dp_l = O::and_(k1_mask, O::set1(DP_L1));

  vd u = O::sub(ax, bp);
  vd v = O::div(one, O::add(ax, bp));
  const vd ss = O::mul(u, v);
  const vd s_h = O::clear_lo(ss);
  const vi t_h_hi = O::iadd(
      O::iadd(O::ior(O::israi(ax_hi, 1), O::isplat(T_H_EXPONENT_HI)), O::isplat(T_H_LEADING_HI)),
      O::iand(k1, O::isplat(T_H_K1_HI)));
  vd t_h = O::from_hi(t_h_hi);
  vd t_l = O::sub(ax, O::sub(t_h, bp));
  const vd s_l = O::mul(v, O::sub(O::sub(u, O::mul(s_h, t_h)), O::mul(s_h, t_l)));
  vd s2 = O::mul(ss, ss);
  vd poly = O::add(O::set1(L5), O::mul(s2, O::set1(L6)));
  poly = O::add(O::set1(L4), O::mul(s2, poly));
  poly = O::add(O::set1(L3), O::mul(s2, poly));
  poly = O::add(O::set1(L2), O::mul(s2, poly));
  poly = O::add(O::set1(L1), O::mul(s2, poly));
  vd r = O::mul(O::mul(s2, s2), poly);
  r = O::add(r, O::mul(s_l, O::add(s_h, ss)));
  s2 = O::mul(s_h, s_h);
  const vd three = O::set1(THREE);
  t_h = O::clear_lo(O::add(O::add(three, s2), r));
  t_l = O::sub(r, O::sub(O::sub(t_h, three), s2));
  u = O::mul(s_h, t_h);
  v = O::add(O::mul(s_l, t_h), O::mul(t_l, ss));
  const vd p_hl = O::clear_lo(O::add(u, v));
  const vd p_ll = O::sub(v, O::sub(p_hl, u));
  const vd z_h = O::mul(O::set1(CP_H), p_hl);
  const vd z_l = O::add(O::add(O::mul(O::set1(CP_L), p_hl), O::mul(p_ll, O::set1(CP))), dp_l);
  const vd dm = O::to_double(m);
  const vd t1 = O::clear_lo(O::add(O::add(O::add(z_h, z_l), dp_h), dm));
  const vd t2 = O::sub(z_l, O::sub(O::sub(O::sub(t1, dm), dp_h), z_h));

  // Product step: z = y·log2(x) = p_h + p_l, p_h exact.
  const vd y1 = O::clear_lo(y);
  const vd p_l = O::add(O::mul(O::sub(y, y1), t1), O::mul(y, t2));
  vd p_h = O::mul(y1, t1);
  const vd z = O::add(p_l, p_h);
  const vd z_max = O::set1(Z_OVERFLOW);
  const vd z_min = O::set1(Z_UNDERFLOW);
  const vd overflow =
      O::or_(O::cmp_gt(z, z_max),
             O::and_(O::cmp_eq(z, z_max), O::cmp_gt(O::add(p_l, O::set1(OVT)), O::sub(z, p_h))));
  const vd underflow =
      O::or_(O::cmp_lt(z, z_min), O::and_(O::cmp_eq(z, z_min), O::cmp_le(p_l, O::sub(z, p_h))));

  // Exponential step: 2^z = 2^n·e^g. n is chosen from z with its low word cleared; adding
  // 0.5 to its magnitude is exact and truncation rounds halves away from zero.
  const vi hz = O::hi_words(z);
  const vi scaled = O::icmpgt(O::iand(hz, O::isplat(MAGNITUDE_HI)), O::isplat(HALF_HI));
  const vd zc_magnitude = O::and_(O::clear_lo(z), O::set1(MAGNITUDE));
  vi n = O::truncate(O::add(zc_magnitude, O::set1(HALF)));
  const vi negative = O::israi(hz, SIGN_SHIFT);
  n = O::isub(O::ixor(n, negative), negative);
  n = O::iand(n, scaled);
  // For unscaled lanes n is 0 and p_h - 0.0 is p_h itself, -0.0 included.
  p_h = O::sub(p_h, O::to_double(n));
  const vd t = O::clear_lo(O::add(p_l, p_h));
  const vd w = O::mul(O::sub(p_l, O::sub(t, p_h)), O::set1(LG2));
  const vd g = O::add(O::mul(t, O::set1(LG2)), w);
  const vd tt = O::mul(g, g);
  vd q = O::add(O::set1(P4), O::mul(tt, O::set1(P5)));
  q = O::add(O::set1(P3), O::mul(tt, q));
  q = O::add(O::set1(P2), O::mul(tt, q));
  q = O::add(O::set1(P1), O::mul(tt, q));
  const vd h = O::sub(g, O::mul(tt, q));
  const vd rr = O::div(O::mul(g, h), O::sub(h, O::set1(TWO)));
  const vd f = O::sub(one, O::sub(rr, g));

  // Scale by 2^n: the exponent field moves by n, or for a subnormal result it is set to
  // ef + n + 54 and the product with 2^-54 makes the only rounding.
  const vi hf = O::hi_words(f);
  const vi ef = O::iand(O::israi(hf, EXP_SHIFT), O::isplat(EXP_FIELD_MAX));
  const vi field = O::iadd(ef, n);
  const vi normal = O::icmpgt(field, O::isplat(0));
  const vi normal_hi = O::iadd(hf, O::islli(n, EXP_SHIFT));
  const vi tiny_hi = O::ior(O::iandnot(O::isplat(EXP_MASK_HI), hf),
                            O::islli(O::iadd(field, O::isplat(TWOM54_EXPONENT)), EXP_SHIFT));
  const vd tiny = O::mul(O::with_hi(f, tiny_hi), O::set1(TWOM54));
  vd result = O::blend(O::widen(normal), O::with_hi(f, normal_hi), tiny);
  result = O::blend(underflow, O::set1(0.0), result);
  result = O::blend(overflow, O::set1(MARKER), result);
  return result;
}

// The array loop: whole vectors through the general path, and within a vector every lane
// the general path does not serve through the scalar power, in element order. Once a vector
// holds such a lane its elements are stored one by one in order, so a raise that does not
// return leaves every later element unwritten, as the scalar loop would.
template <class O>
void power_array_loop(const double* x, const double* y, double* out, std::size_t n) {
  constexpr std::size_t W = O::WIDTH;
  constexpr int ALL = (1 << W) - 1;
  std::size_t i = 0;
  for (; i + W <= n; i += W) {
    const typename O::vd vx = O::load(x + i);
    const typename O::vd vy = O::load(y + i);
    const int served = O::movemask(served_lanes<O>(vx, vy));
    if (served == 0) {
      for (std::size_t l = 0; l < W; ++l) out[i + l] = power(x[i + l], y[i + l]);
      continue;
    }
    const typename O::vd result = general_path<O>(vx, vy);
    if (served == ALL) {
      O::store(out + i, result);
      continue;
    }
    alignas(64) double lanes[W];
    O::store(lanes, result);
    for (std::size_t l = 0; l < W; ++l)
      out[i + l] = (served >> l & 1) != 0 ? lanes[l] : power(x[i + l], y[i + l]);
  }
  for (; i < n; ++i) out[i] = power(x[i], y[i]);
}

}  // namespace kernel
}  // namespace
}  // namespace mcn::numeric
