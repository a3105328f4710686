// SPDX-License-Identifier: MIT
// power's paths on a vector of lanes, written once over the vector vocabulary
// (simd_sse2.hpp and its siblings) with the steps only this kernel takes, which each
// instruction set's file adds (low_bit, and on AVX-512 its one-instruction forms): the
// general path, the whole-number and zero-base paths, and the large-exponent path where it
// raises nothing (its logarithm from log_array, which gives log's bits).
//
// Each lane runs the scalar routine's sequence of double operations unchanged: the same
// operations on the same operands in the same order, so every result is bit for bit the
// scalar one. Branches of the scalar code become masks: both sides are computed and the
// lane's own side is kept. Word arithmetic is done on whole 64-bit lanes, which needs no
// shuffles between double and 32-bit lanes: the served lanes hold positive numbers, so a
// high-word threshold is a comparison of the whole value, and small integers (the exponent,
// n) are formed and converted exactly with 2^52 + 2^51.
//
// Every other lane is computed by the scalar power, in element order, so it raises exactly
// what the scalar routine raises: those that may raise or that the general path settles
// before its logarithm (a negative x with a y that is not a whole number within the limit,
// a NaN or infinite x on the general path, a NaN or one-half y), and the rare ones whose
// branches the vector code leaves out: a subnormal x, a y·log2(x) large enough to overflow,
// underflow or give a subnormal result, and a large-exponent log(x)·y beyond ±700 or NaN.
//
// Only for inclusion by the per-instruction-set files: everything here has internal
// linkage, so each file gets its own copy compiled for its own instruction set and no
// copy can be chosen for another file by the linker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"

namespace mcn::numeric {
namespace {
namespace kernel {

using namespace constants;

// Lane forms of the word masks and patterns, as doubles.
inline constexpr double HI_WORD = from_bits(HI_WORD_MASK);
inline constexpr double MAGNITUDE = from_bits(~SIGN_MASK);  // all but the sign
inline constexpr double MAGNITUDE_HI_WORD = from_bits(HI_WORD_MASK & ~SIGN_MASK);
inline constexpr double SIGN = from_bits(SIGN_MASK);
inline constexpr double FRACTION = from_bits(FRACTION_MASK);
inline constexpr double EXP_LOW = from_bits(EXP_LOW_BIT);
inline constexpr double T_H_K0 = from_bits(T_H_BASE);
inline constexpr double T_H_K1_BASE = from_bits(T_H_BASE | T_H_K1);
// A whole number w with |w| < 2^51 plus ROUND_MAGIC is exact, and the low bits of the sum
// are w in two's complement. An exponent field e in the low bits of FIELD_MAGIC's pattern
// makes the double FIELD_MAGIC + e, so M_OFFSET turns the field into m exactly.
inline constexpr double ROUND_MAGIC = 0x1.8p52;  // 2^52 + 2^51
inline constexpr double FIELD_MAGIC = 0x1p52;
inline constexpr double M_OFFSET = FIELD_MAGIC + EXP_BIAS;
static_assert((bits(FIELD_MAGIC) & FRACTION_MASK) == 0);
// While |z| with its low word cleared is below Z_SAFE, |z| < 1021.001: no overflow, no
// underflow, and n and f's exponent field (1022 or 1023) sum to between 1 and 2046, a
// normal result. Lanes beyond it are left to the scalar routine.
inline constexpr double Z_SAFE = 1021.0;
// The bits of a whole number below 2^31 in the low word of its ROUND_MAGIC sum.
inline constexpr double WHOLE_BITS = from_bits(~HI_WORD_MASK);
// Within |t| <= T_SAFE, exp_guarded(t) is a normal number that needs none of its limits: the
// lanes beyond it (and a NaN t) are left to the scalar routine.
inline constexpr double T_SAFE = 700.0;
// The widest vector of log_array, whose lengths it handles without a scalar tail.
inline constexpr std::size_t LOG_BATCH = 8;

// Steps that some instruction sets do in one instruction and the others compose: an
// instruction set's file defines the member to replace the composition. Each gives the same
// bits either way.
template <class O>
typename O::vd mantissa(typename O::vd x) {  // 1.fraction of a positive normal x
  if constexpr (requires { O::mantissa(x); })
    return O::mantissa(x);
  else
    return O::or_(O::and_(x, O::set1(FRACTION)), O::set1(ONE));
}
template <class O>
typename O::vd xor_where(typename O::mask m, typename O::vd a, typename O::vd c) {
  if constexpr (requires { O::xor_where(m, a, c); })
    return O::xor_where(m, a, c);
  else
    return O::xor_(a, O::keep(m, c));
}
// a with the sign bit of z put on it (a's own sign bit clear).
template <class O>
typename O::vd or_sign(typename O::vd a, typename O::vd z) {
  if constexpr (requires { O::or_sign(a, z); })
    return O::or_sign(a, z);
  else
    return O::or_(a, O::and_(z, O::set1(SIGN)));
}

// n_signed where zc, |z| with its low word cleared, exceeds 0.5, else +0.0.
template <class O>
typename O::vd scaled_part(typename O::vd zc, typename O::vd n_signed) {
  if constexpr (requires { O::scaled_part(zc, n_signed); })
    return O::scaled_part(zc, n_signed);
  else
    return O::keep(O::cmp_gt(zc, O::set1(HALF)), n_signed);
}
// The lanes whose zc is beyond Z_SAFE, left to the scalar routine.
template <class O>
typename O::mask rare_lanes(typename O::vd zc) {
  if constexpr (requires { O::rare_lanes(zc); })
    return O::rare_lanes(zc);
  else
    return O::cmp_ge(zc, O::set1(Z_SAFE));
}

// An instruction set's vocabulary with the integer steps the kernel takes on the patterns
// of double lanes: the vocabulary's 64-bit lane operations between reinterpretations,
// which cost no instruction. The per-instruction-set files run the kernel on this.
template <class B>
struct with_pattern_steps : B {
  using typename B::mask;
  using typename B::vd;
  static vd add_bits(vd a, vd b) { return B::as_double(B::add64(B::as_int(a), B::as_int(b))); }
  // a less a comparison mask taken as the integer -1 or 0.
  static vd sub_mask_bits(vd a, mask m) {
    return B::as_double(B::sub64(B::as_int(a), B::mask_int(m)));
  }
  template <int S>
  static vd shr_bits(vd a) {
    return B::as_double(B::template shr64<S>(B::as_int(a)));
  }
  template <int S>
  static vd shl_bits(vd a) {
    return B::as_double(B::template shl64<S>(B::as_int(a)));
  }
};

// N vectors of an instruction set's operations as one: every step is issued for each of
// them, and they are independent, so the processor overlaps their long dependency chains.
template <class B, std::size_t N>
struct group {
  struct vd {
    typename B::vd v[N];
  };
  struct mask {
    typename B::mask v[N];
  };
  static constexpr std::size_t WIDTH = N * B::WIDTH;
  static constexpr bool MASKED_STEPS = B::MASKED_STEPS;

  template <std::size_t I, auto F, class... A>
  static auto at(const A&... a) {
    return F(a.v[I]...);
  }
  // The base operation F on the vectors of each position.
  template <class R, auto F, class... A>
  static R lift(const A&... a) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) { return R{{at<I, F>(a...)...}}; }
    (std::make_index_sequence<N>{});
  }

  static vd load(const double* p) {
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return vd{{B::load(p + I * B::WIDTH)...}};
    }
    (std::make_index_sequence<N>{});
  }
  static void store(double* p, const vd& v) {
    for (std::size_t i = 0; i < N; ++i) B::store(p + i * B::WIDTH, v.v[i]);
  }
  static std::uint64_t lane_bits(mask m) {
    std::uint64_t r = 0;
    for (std::size_t i = 0; i < N; ++i) r |= std::uint64_t{B::lane_bits(m.v[i])} << (i * B::WIDTH);
    return r;
  }
  static vd set1(double c) {
    const typename B::vd v = B::set1(c);
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
      return vd{{(static_cast<void>(I), v)...}};
    }
    (std::make_index_sequence<N>{});
  }

  static vd add(vd a, vd b) { return lift<vd, &B::add>(a, b); }
  static vd sub(vd a, vd b) { return lift<vd, &B::sub>(a, b); }
  static vd mul(vd a, vd b) { return lift<vd, &B::mul>(a, b); }
  static vd div(vd a, vd b) { return lift<vd, &B::div>(a, b); }
  static vd and_(vd a, vd b) { return lift<vd, &B::and_>(a, b); }
  static vd or_(vd a, vd b) { return lift<vd, &B::or_>(a, b); }
  static vd xor_(vd a, vd b) { return lift<vd, &B::xor_>(a, b); }
  static vd truncate(vd a) { return lift<vd, &B::truncate>(a); }
  static mask cmp_eq(vd a, vd b) { return lift<mask, &B::cmp_eq>(a, b); }
  static mask cmp_lt(vd a, vd b) { return lift<mask, &B::cmp_lt>(a, b); }
  static mask cmp_le(vd a, vd b) { return lift<mask, &B::cmp_le>(a, b); }
  static mask cmp_gt(vd a, vd b) { return lift<mask, &B::cmp_gt>(a, b); }
  static mask cmp_ge(vd a, vd b) { return lift<mask, &B::cmp_ge>(a, b); }
  static mask mask_and(mask a, mask b) { return lift<mask, &B::mask_and>(a, b); }
  static mask mask_andnot(mask a, mask b) { return lift<mask, &B::mask_andnot>(a, b); }
  static mask low_bit(vd a) { return lift<mask, &B::low_bit>(a); }
  static vd opaque(vd a) { return lift<vd, &B::opaque>(a); }
  static bool all_zero(vd a) {
    bool zero = true;
    for (std::size_t i = 0; i < N; ++i) zero = zero && B::all_zero(a.v[i]);
    return zero;
  }
  static vd select(mask m, vd a, vd b) { return lift<vd, &B::select>(m, a, b); }
  static vd keep(mask m, vd a) { return lift<vd, &B::keep>(m, a); }
  static vd mantissa(vd a) { return lift<vd, &kernel::mantissa<B>>(a); }
  static vd exponent(vd a) { return lift<vd, &B::exponent>(a); }
  static vd xor_where(mask m, vd a, vd c) { return lift<vd, &kernel::xor_where<B>>(m, a, c); }
  static vd add_where(mask m, vd a, vd c) { return lift<vd, &B::add_where>(m, a, c); }
  static vd or_sign(vd a, vd z) { return lift<vd, &kernel::or_sign<B>>(a, z); }
  static mask served_lanes(vd x, vd y) requires requires(typename B::vd v) {
    B::served_lanes(v, v);
  }
  { return lift<mask, &B::served_lanes>(x, y); }
  static vd scaled_part(vd a, vd b) { return lift<vd, &kernel::scaled_part<B>>(a, b); }
  static mask rare_lanes(vd a) { return lift<mask, &kernel::rare_lanes<B>>(a); }
  static vd add_bits(vd a, vd b) { return lift<vd, &B::add_bits>(a, b); }
  static vd sub_mask_bits(vd a, mask m) { return lift<vd, &B::sub_mask_bits>(a, m); }
  template <int S>
  static vd shr_bits(vd a) {
    return lift<vd, &B::template shr_bits<S>>(a);
  }
  template <int S>
  static vd shl_bits(vd a) {
    return lift<vd, &B::template shl_bits<S>>(a);
  }
};

// Lanes the general path's main computation serves: x normal and positive; y not NaN, not
// beyond the whole-number limit, not whole, not 0.5. The scalar routine settles x = 1 before
// the logarithm, but the computation gives the same +1.0 for it (every step is ±0 until
// f = 1 - ±0), so the lane stays here. Every comparison is false for
// a NaN lane. Within the limit, truncation toward zero is exact on every instruction set, so
// a whole y is one that truncation leaves unchanged. A subnormal x is rare and left to the
// scalar routine. An instruction set's file may test the same lanes in its own steps.
template <class O>
typename O::mask served_lanes(typename O::vd x, typename O::vd y) {
  using mask = typename O::mask;
  if constexpr (requires { O::served_lanes(x, y); }) {
    return O::served_lanes(x, y);
  } else {
    mask served =
        O::mask_and(O::cmp_ge(x, O::set1(MIN_NORMAL)), O::cmp_lt(x, O::set1(POSITIVE_INFINITY)));
    served = O::mask_and(served, O::cmp_le(O::and_(y, O::set1(MAGNITUDE)), O::set1(WHOLE_LIMIT)));
    const mask y_whole = O::cmp_eq(O::truncate(y), y);
    served = O::mask_andnot(y_whole, served);
    return O::mask_andnot(O::cmp_eq(y, O::set1(HALF)), served);
  }
}

template <class O>
struct general_result {
  typename O::vd value;
  typename O::mask rare;  // lanes whose value is not the scalar one; the scalar routine redoes them
};

// The general path for lanes that served_lanes accepts; other lanes get unspecified values.
template <class O>
general_result<O> general_path(const typename O::vd& x, const typename O::vd& y) {
  using vd = typename O::vd;
  using mask = typename O::mask;
  const vd one = O::set1(ONE);

  // Logarithm step: log2(x) = t1 + t2. ax1 = 1.fraction; its interval gives k and whether
  // ax moves down one binade (wrap).
  const vd ax1 = mantissa<O>(x);
  const mask wrap = O::cmp_ge(ax1, O::set1(WRAP_FROM));
  const mask k1 = O::mask_andnot(wrap, O::cmp_ge(ax1, O::set1(K1_FROM)));
  // Clearing the lowest exponent bit of ax1 (field 0x3FF) halves it exactly.
  const vd ax = xor_where<O>(wrap, ax1, O::set1(EXP_LOW));
  const vd bp = O::select(k1, O::set1(BP1), one);
  // t_h: (hi(ax) >> 1 | T_H_EXPONENT_HI) + T_H_LEADING_HI + (k << T_H_K_SHIFT), low word 0;
  // bit 29 of hi(ax) >> 1 is clear, so the OR is an addition.
  vd t_h = O::add_bits(O::and_(O::template shr_bits<1>(ax), O::set1(HI_WORD)),
                       O::select(k1, O::set1(T_H_K1_BASE), O::set1(T_H_K0)));

  vd u = O::sub(ax, bp);
  vd v = O::div(one, O::add(ax, bp));
  const vd ss = O::mul(u, v);
  const vd s_h = O::and_(ss, O::set1(HI_WORD));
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
  t_h = O::and_(O::add(O::add(three, s2), r), O::set1(HI_WORD));
  t_l = O::sub(r, O::sub(O::sub(t_h, three), s2));
  u = O::mul(s_h, t_h);
  v = O::add(O::mul(s_l, t_h), O::mul(t_l, ss));
  const vd p_hl = O::and_(O::add(u, v), O::set1(HI_WORD));
  const vd p_ll = O::sub(v, O::sub(p_hl, u));
  const vd z_h = O::mul(O::set1(CP_H), p_hl);
  // The values that k and m give are formed where they are used, so that no register holds
  // them through the polynomial. dp_h[0] = dp_l[0] = +0.0.
  const vd dp_h = O::keep(k1, O::set1(DP_H1));
  const vd dp_l = O::keep(k1, O::set1(DP_L1));
  const vd z_l = O::add(O::add(O::mul(O::set1(CP_L), p_hl), O::mul(p_ll, O::set1(CP))), dp_l);
  // m = field - 1023 (+ 1 on a wrap), exact in doubles; without masks, the wrap mask (-1
  // as an integer) is subtracted from the field before it becomes a double.
  vd dm;
  if constexpr (O::MASKED_STEPS)
    dm = O::add_where(wrap, O::exponent(x), one);
  else
    dm = O::sub(
        O::or_(O::sub_mask_bits(O::template shr_bits<EXP_SHIFT>(x), wrap), O::set1(FIELD_MAGIC)),
        O::set1(M_OFFSET));
  const vd t1 = O::and_(O::add(O::add(O::add(z_h, z_l), dp_h), dm), O::set1(HI_WORD));
  const vd t2 = O::sub(z_l, O::sub(O::sub(O::sub(t1, dm), dp_h), z_h));

  // Product step: z = y·log2(x) = p_h + p_l, p_h exact.
  const vd y1 = O::and_(y, O::set1(HI_WORD));
  const vd p_l = O::add(O::mul(O::sub(y, y1), t1), O::mul(y, t2));
  vd p_h = O::mul(y1, t1);
  const vd z = O::add(p_l, p_h);
  // Exponential step: 2^z = 2^n·e^g. n is chosen from |z| with its low word cleared, when
  // that exceeds 0.5 (the high word's magnitude exceeds 0.5's); adding 0.5 is exact and
  // truncation rounds halves away from zero. For other lanes n is +0.0, and p_h - 0.0 is
  // p_h itself, -0.0 included.
  const vd zc_magnitude = O::and_(z, O::set1(MAGNITUDE_HI_WORD));
  const vd n_signed = or_sign<O>(O::truncate(O::add(zc_magnitude, O::set1(HALF))), z);
  // n_low holds n in its low bits: n + ROUND_MAGIC, where not scaled ROUND_MAGIC itself.
  const vd n = scaled_part<O>(zc_magnitude, n_signed);
  p_h = O::sub(p_h, n);
  const vd n_low = O::add(n, O::set1(ROUND_MAGIC));
  const vd t = O::and_(O::add(p_l, p_h), O::set1(HI_WORD));
  const vd w = O::mul(O::sub(p_l, O::sub(t, p_h)), O::set1(LN2));
  const vd g = O::add(O::mul(t, O::set1(LN2)), w);
  const vd tt = O::mul(g, g);
  vd q = O::add(O::set1(P4), O::mul(tt, O::set1(P5)));
  q = O::add(O::set1(P3), O::mul(tt, q));
  q = O::add(O::set1(P2), O::mul(tt, q));
  q = O::add(O::set1(P1), O::mul(tt, q));
  const vd h = O::sub(g, O::mul(tt, q));
  const vd rr = O::div(O::mul(g, h), O::sub(h, O::set1(TWO)));
  const vd f = O::sub(one, O::sub(rr, g));

  // Scale by 2^n: n·2^52 added to f's pattern moves its exponent field by n.
  const vd n_bits = O::template shl_bits<EXP_SHIFT>(n_low);
  return {O::add_bits(f, n_bits), rare_lanes<O>(zc_magnitude)};
}

// Lanes of the whole-number path: y whole within the limit and x not zero (NaNs and
// infinities included: the path raises nothing and needs no test of its own).
template <class O>
typename O::mask whole_lanes(typename O::vd x, typename O::vd y) {
  const typename O::mask y_whole =
      O::mask_and(O::cmp_le(O::and_(y, O::set1(MAGNITUDE)), O::set1(WHOLE_LIMIT)),
                  O::cmp_eq(O::truncate(y), y));
  return O::mask_andnot(O::cmp_eq(x, O::set1(0.0)), y_whole);
}

// The whole-number path, repeated squaring, for the lanes whole_lanes accepts: result = 1.0,
// the reciprocal first for a negative n, then for each bit of |n| from the lowest a product
// when it is set, and a squaring while bits remain. Each lane makes exactly the scalar
// routine's operations; lanes whose bits run out earlier keep their result while the others
// go on. The start value is hidden from the optimiser so that 1.0·x is computed (a
// signalling NaN comes back quieted).
template <class O>
typename O::vd whole_path(typename O::vd x, typename O::vd y) {
  using vd = typename O::vd;
  const vd one = O::set1(ONE);
  vd base = O::select(O::cmp_lt(y, O::set1(0.0)), O::div(one, x), x);
  // |n| in the low bits: |y| + ROUND_MAGIC is exact, and the magic's own bits are cleared.
  vd bits_left =
      O::and_(O::add(O::and_(y, O::set1(MAGNITUDE)), O::set1(ROUND_MAGIC)), O::set1(WHOLE_BITS));
  vd result = O::opaque(one);
  for (;;) {
    result = O::select(O::low_bit(bits_left), O::mul(result, base), result);
    bits_left = O::template shr_bits<1>(bits_left);
    if (O::all_zero(bits_left)) return result;
    base = O::mul(base, base);
  }
}

// Lanes of the large-exponent path that raise nothing on the way to the logarithm: x above
// zero (+infinity included) and |y| beyond the whole-number limit.
template <class O>
typename O::mask large_lanes(typename O::vd x, typename O::vd y) {
  return O::mask_and(O::cmp_gt(x, O::set1(0.0)),
                     O::cmp_gt(O::and_(y, O::set1(MAGNITUDE)), O::set1(WHOLE_LIMIT)));
}

// exp_guarded(t) for |t| <= T_SAFE: the same operations as the scalar routine, its range
// tests left out because no such t reaches them; 1.0 below the tiny limit.
template <class O>
typename O::vd exp_guarded_path(typename O::vd t) {
  using vd = typename O::vd;
  const vd one = O::set1(ONE);
  const vd half = O::set1(HALF);
  const vd at = O::and_(t, O::set1(MAGNITUDE));
  const vd kd = O::truncate(O::add(O::mul(at, O::set1(INV_LN2)), half));
  // k = -k for a negative t, as an integer negation: 0 stays +0.0.
  const vd k = O::select(O::cmp_lt(t, O::set1(0.0)), O::sub(O::set1(0.0), kd), kd);
  const vd r = O::add(O::mul(k, O::set1(NEG_LN2)), t);
  const vd rr = O::mul(r, r);
  const vd p = O::mul(
      O::add(O::mul(O::add(O::mul(O::set1(EXP_P2), rr), O::set1(EXP_P1)), rr), O::set1(QUARTER)),
      r);
  const vd q = O::add(O::mul(O::add(O::mul(O::set1(EXP_Q2), rr), O::set1(EXP_Q1)), rr), half);
  const vd v = O::add(half, O::div(p, O::sub(q, p)));
  // scale_by_pow2(v, k + 1): v lies in [0.35, 0.71], so the new exponent field stays normal.
  const vd n_bits = O::template shl_bits<EXP_SHIFT>(O::add(O::add(k, one), O::set1(ROUND_MAGIC)));
  return O::select(O::cmp_lt(at, O::set1(EXP_TINY_LIMIT)), one, O::add_bits(v, n_bits));
}

// The large-exponent lanes that raise nothing, added to `value` and `fast`: t = log(x)·y
// with log_array, which gives log's bits (the other lanes take log(1)), then exp_guarded(t)
// where |t| <= T_SAFE. Out of line, as the rarest of the vector paths. The vectors go in and
// out by reference: a group passed or returned by value is copied through the stack in
// pieces narrower than the vectors, and every wide load of such a copy waits for the
// pieces to reach memory instead of taking them from the stores.
template <class O>
[[gnu::noinline]] void large_exponent_lanes(const typename O::vd& vx, const typename O::vd& vy,
                                            typename O::vd& value, std::uint64_t& fast,
                                            std::uint64_t all) {
  const typename O::mask large_mask = large_lanes<O>(vx, vy);
  if ((O::lane_bits(large_mask) & all) == 0) return;
  // Padded with ones to a multiple of eight, so that log_array finds no tail of its own to
  // finish one element at a time.
  constexpr std::size_t PADDED = (O::WIDTH + LOG_BATCH - 1) / LOG_BATCH * LOG_BATCH;
  alignas(64) double lx[PADDED], lt[PADDED];
  for (std::size_t l = O::WIDTH; l < PADDED; ++l) lx[l] = ONE;
  O::store(lx, O::select(large_mask, vx, O::set1(ONE)));
  detail::log_array_chosen(lx, lt, PADDED);
  const typename O::vd t = O::mul(O::load(lt), vy);
  const typename O::mask exp_mask =
      O::mask_and(large_mask, O::cmp_le(O::and_(t, O::set1(MAGNITUDE)), O::set1(T_SAFE)));
  fast |= O::lane_bits(exp_mask) & all;
  value = O::select(exp_mask, exp_guarded_path<O>(t), value);
}

// The zero base: 1.0 for y = ±0, +0.0 for every other y, NaNs included.
template <class O>
typename O::vd zero_base(typename O::vd y) {
  return O::keep(O::cmp_eq(y, O::set1(0.0)), O::set1(ONE));
}

// The array loop: groups of vectors through the vector paths (zero base, whole-number y,
// the general path), and within a group every other lane through the scalar power, in
// element order. Once a group holds such a lane its elements are stored one by one in
// order, so a raise that does not return leaves every later element unwritten, as the
// scalar loop would. The tail, shorter than a group, goes through single vectors, and its
// last partial vector through a padded copy whose extra lanes are never stored.
// The array loop: groups of vectors through the general path, and within a group every
// other lane through the zero-base and whole-number paths in vectors where it has one of
// them, else through the scalar power, in element order. Once a group holds such a lane its
// elements are stored one by one in order, so a raise that does not return leaves every
// later element unwritten, as the scalar loop would. The tail, shorter than a group, goes
// through single vectors, and its last partial vector through a padded copy whose extra
// lanes are never stored.
//
// The lanes off the general path are finished out of line, so that the common block's code
// stays as lean as it is without them.
template <class O>
[[gnu::noinline]] void finish_block(const double* x, const double* y, double* out,
                                    const typename O::vd& vx, const typename O::vd& vy,
                                    const typename O::vd& general_value, std::uint64_t fast,
                                    std::uint64_t all, std::size_t count) {
  typename O::vd value = general_value;
  const typename O::mask whole_mask = whole_lanes<O>(vx, vy);
  const typename O::mask zero_mask = O::cmp_eq(vx, O::set1(0.0));
  const std::uint64_t whole = O::lane_bits(whole_mask) & all & ~fast;
  const std::uint64_t zero = O::lane_bits(zero_mask) & all & ~fast;
  if (whole != 0) {
    value = O::select(whole_mask, whole_path<O>(vx, vy), value);
    fast |= whole;
  }
  if (zero != 0) {
    value = O::select(zero_mask, zero_base<O>(vy), value);
    fast |= zero;
  }
  if (fast != all) large_exponent_lanes<O>(vx, vy, value, fast, all);
  if (fast == all && count == O::WIDTH) {
    O::store(out, value);
    return;
  }
  alignas(64) double lanes[O::WIDTH];
  O::store(lanes, value);
  for (std::size_t l = 0; l < count; ++l)
    out[l] = (fast >> l & 1) != 0 ? lanes[l] : detail::power_lane(x[l], y[l]);
}

template <class O>
void one_block(const double* x, const double* y, double* out, typename O::vd vx, typename O::vd vy,
               std::size_t count) {
  constexpr std::size_t W = O::WIDTH;
  static_assert(W <= 64, "lane masks are 64-bit");
  const std::uint64_t all = count == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  const std::uint64_t served = O::lane_bits(served_lanes<O>(vx, vy)) & all;
  if (served == 0) {
    finish_block<O>(x, y, out, vx, vy, O::set1(0.0), 0, all, count);
    return;
  }
  const general_result<O> r = general_path<O>(vx, vy);
  const std::uint64_t fast = served & ~O::lane_bits(r.rare);
  if (fast == all && count == W) {
    O::store(out, r.value);
    return;
  }
  finish_block<O>(x, y, out, vx, vy, r.value, fast, all, count);
}

// A pair the general path serves, for the padding lanes of a partial vector.
inline constexpr double PAD_X = TWO;
inline constexpr double PAD_Y = BP1;

template <class G, class B>
void power_array_loop(const double* x, const double* y, double* out, std::size_t n) {
  std::size_t i = 0;
  for (; i + G::WIDTH <= n; i += G::WIDTH)
    one_block<G>(x + i, y + i, out + i, G::load(x + i), G::load(y + i), G::WIDTH);
  for (; i + B::WIDTH <= n; i += B::WIDTH)
    one_block<B>(x + i, y + i, out + i, B::load(x + i), B::load(y + i), B::WIDTH);
  if (i == n) return;
  alignas(64) double px[B::WIDTH], py[B::WIDTH];
  for (std::size_t l = 0; l < B::WIDTH; ++l) {
    px[l] = i + l < n ? x[i + l] : PAD_X;
    py[l] = i + l < n ? y[i + l] : PAD_Y;
  }
  one_block<B>(x + i, y + i, out + i, B::load(px), B::load(py), n - i);
}

}  // namespace kernel
}  // namespace
}  // namespace mcn::numeric
