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

#include <cstddef>
#include <cstdint>

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/power.hpp"

namespace mcn::numeric {
namespace {
namespace kernel {

using namespace constants;

// Lane forms of the word masks.
inline constexpr double LO_WORD = from_bits(~HI_WORD_MASK);
inline constexpr double HI_WORD = from_bits(HI_WORD_MASK);
inline constexpr double MAGNITUDE = from_bits(~SIGN_MASK);  // all but the sign
inline constexpr int SIGN_SHIFT = 31;  // arithmetic shift of a high word: 0 or -1 by the sign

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
  vd served = O::and_(O::cmp_gt(x, O::set1(0.0)), O::cmp_lt(x, O::set1(POSITIVE_INFINITY)));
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
  m = O::isub(O::iadd(m, O::israi(hx, EXP_SHIFT_HI)), O::isplat(EXP_BIAS));
  const vi j = O::iand(hx, O::isplat(FRACTION_MASK_HI));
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
  const vi scaled = O::icmpgt(O::iand(hz, O::isplat(MAGNITUDE_MASK_HI)), O::isplat(HALF_HI));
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
  const vi ef = O::iand(O::israi(hf, EXP_SHIFT_HI), O::isplat(EXP_FIELD_MAX));
  const vi field = O::iadd(ef, n);
  const vi normal = O::icmpgt(field, O::isplat(0));
  const vi normal_hi = O::iadd(hf, O::islli(n, EXP_SHIFT_HI));
  const vi tiny_hi = O::ior(O::iandnot(O::isplat(EXP_MASK_HI), hf),
                            O::islli(O::iadd(field, O::isplat(TWOM54_EXPONENT)), EXP_SHIFT_HI));
  const vd tiny = O::mul(O::with_hi(f, tiny_hi), O::set1(TWOM54));
  vd result = O::blend(O::widen(normal), O::with_hi(f, normal_hi), tiny);
  result = O::blend(underflow, O::set1(0.0), result);
  result = O::blend(overflow, O::set1(marker_nan), result);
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
