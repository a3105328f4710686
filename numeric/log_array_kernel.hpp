// SPDX-License-Identifier: MIT
// The fast evaluation of the logarithm on a vector of lanes, written once over the vector
// vocabulary (simd_sse2.hpp and its siblings) and the steps only this kernel takes, which
// each instruction set's file adds: rows (the table rows of the lanes) and, where the
// instruction set has it, fma.
//
// Each lane runs the sequence of operations of a scalar variant's quick stage unchanged
// (the FMA one where the instruction set has FMA, the portable one elsewhere), on the same
// tables, so a lane that passes its rounding test holds that routine's result, which is
// the correctly rounded logarithm; subnormal arguments take a second pass scaled
// into the normal range. A positive finite lane whose rounding the test leaves undecided
// is finished by that variant's precise stage, as the scalar log would finish it after the
// same quick stage (it reports nothing); zero, negative, infinite and NaN arguments go
// through the scalar log. Both happen in element order, so the reports come in the order
// of a loop over log, and no element after a lane that goes to the scalar log is written
// before that call.
//
// Only for inclusion by the per-instruction-set files: everything here has internal
// linkage, so each file gets its own copy compiled for its own instruction set and no copy
// can be chosen for another file by the linker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric {
namespace {
namespace log_kernel {

namespace t = detail::log_table;

// k as a double without a 64-bit conversion: (k + 2^11) mod 2^12 is k + 2^11 for every
// exponent here (|k| <= 1075), written below the significand of 2^52.
inline constexpr std::uint64_t K_BIAS = 0x800;
inline constexpr std::uint64_t TWO52_BITS = bits(detail::TWO52);
inline constexpr double TWO52_PLUS_K_BIAS = detail::TWO52 + K_BIAS;
// A subnormal argument's pattern, an integer below 2^52, is the argument times 2^1074; as a
// double it is (2^52 + pattern) - 2^52, with no subnormal operand (which can be slow).
inline constexpr double SUBNORMAL_SCALE = 1074;
static_assert(TWO52_PLUS_K_BIAS + SUBNORMAL_SCALE - SUBNORMAL_SCALE == TWO52_PLUS_K_BIAS);
// A row is r, t_hi, t_mid and a pad: one 256-bit load, transposed into the lanes (a gather
// per column costs several times more on the processors at hand).
static_assert(sizeof(t::fast_log_r) == 4 * sizeof(double) && alignof(t::fast_log_r) == 32);
static_assert(offsetof(t::fast_log_r, r) == 0 && offsetof(t::fast_log_r, t_hi) == 8 &&
              offsetof(t::fast_log_r, t_mid) == 16);

// The row of each lane's bucket: the bucket index is in bits 0..8 of each 64-bit lane of
// `bucket` (the bits above are masked here).
template <std::size_t W, class Vi>
inline void row_addresses(Vi bucket, const double* (&p)[W]) noexcept {
  alignas(64) std::uint64_t b[W];
  static_assert(sizeof(Vi) == sizeof b);
  __builtin_memcpy(b, &bucket, sizeof b);
  for (std::size_t j = 0; j < W; ++j) p[j] = &t::FAST_T[b[j] & t::FAST_INDEX_MASK].r;
}

// The same rows for W arguments in memory, each index taken from the argument's own bits
// with integer instructions: moving the indices out of a vector register costs about as
// many vector instructions as the arithmetic it feeds, and the integer units are idle.
template <std::size_t W>
inline void row_addresses(const double* x, const double* (&p)[W]) noexcept {
  for (std::size_t j = 0; j < W; ++j)
    p[j] = &t::FAST_T[bits(x[j]) >> t::FAST_INDEX_SHIFT & t::FAST_INDEX_MASK].r;
}

// Where k != 0 (arguments outside [0.708, 1.416)) the quick stage's error is as small as
// the precise stage's, and the precise stage's test covers it (log_positive.hpp): tested with
// it, about one such lane in 2^14 stays undecided instead of one in 2^7. With opmask
// registers (AVX-512) the choice of the test per lane is a compare and a masked blend in
// every vector, which costs less than the precise stages it saves; elsewhere the compare
// and a variable blend cost more in every vector than they save, and the second test runs
// only in a vector that has undecided lanes (second_test).
template <class V>
inline constexpr bool TEST_PER_LANE = V::MASKED_STEPS;

// Whether the lanes run the FMA variant's stages: where the instruction set's file adds fma.
template <class V>
inline constexpr bool FUSED = requires(typename V::vd a) {
  V::fma(a, a, a);
};

// The precise stage of the scalar variant whose quick stage the lanes run.
template <class V>
inline double precise(double x) noexcept {
  if constexpr (FUSED<V>)
    return detail::log_precise_fma(x);
  else
    return detail::log_precise_portable(x);
}

// The stage is the scalar quick stage the lanes run, nonzero_k its bound where k != 0.
template <class V, const detail::log_stage& STAGE, const detail::log_stage& NONZERO_K>
inline typename V::vd quick_test(typename V::vd k) noexcept {
  static_assert(detail::log_rounding_test_covers(STAGE.test, STAGE.error) &&
                detail::log_rounding_test_covers(NONZERO_K.test, NONZERO_K.error) &&
                std::string_view(STAGE.model) == NONZERO_K.model);
  if constexpr (TEST_PER_LANE<V>)
    return V::select(V::cmp_eq(k, V::set1(0.0)), V::set1(STAGE.test), V::set1(NONZERO_K.test));
  else
    return V::set1(STAGE.test);
}

// The fast evaluation on V::WIDTH lanes: the results, and a mask of the lanes that hold
// the correctly rounded logarithm. With V::fma the lanes run log_positive_fma's quick
// stage, without it log_positive_portable's (z then comes from an exact split product
// instead of the integer one: the same value). SCALED: x is a subnormal argument times
// 2^1074 (its pattern as an integer, exactly), and k is lowered by 1074 to match; the
// significand, bucket and k are then those of the scalar code's integer normalisation, so
// the lane runs the same operations.
//
// Without SCALED, `from` is where x was loaded from, and the table rows are found from
// memory; the scaled arguments are computed, and their rows found from the vector.
//
// yl and k are left for second_test.
template <class V, bool SCALED>
inline typename V::vd log_lanes(typename V::vd x, unsigned& done, typename V::vd& yl_out,
                                typename V::vd& k_out, const double* from = nullptr) noexcept {
  using vd = typename V::vd;
  using vi = typename V::vi;
  const vi ix = V::as_int(x);
  const vi u = V::sub64(ix, V::set1_64(t::REDUCTION_OFFSET_BITS));
  const vi kb = V::or64(V::xor64(V::template shr64<EXP_SHIFT>(u), V::set1_64(K_BIAS)),
                        V::set1_64(TWO52_BITS));
  const vd k = V::sub(V::as_double(kb),
                      V::set1(SCALED ? TWO52_PLUS_K_BIAS + SUBNORMAL_SCALE : TWO52_PLUS_K_BIAS));
  const vi bucket = V::template shr64<t::FAST_INDEX_SHIFT>(ix);
  const double* row[V::WIDTH];
  if constexpr (SCALED)
    row_addresses(bucket, row);
  else
    row_addresses(from, row);
  vd r, t_hi, t_mid;
  V::rows(row, r, t_hi, t_mid);
  const vd m = V::as_double(V::sub64(ix, V::and64(u, V::set1_64(detail::SIGN_EXPONENT_MASK))));

  vd yh;
  typename V::mask decided;
  if constexpr (FUSED<V>) {
    const vd z = V::fma(m, r, V::set1(detail::NEG_ONE));
    const vd a = V::fma(k, V::set1(t::LN2_HI), t_hi);
    const vd s = V::add(a, z);
    const vd e1 = V::sub(z, V::sub(s, a));
    const vd z2 = V::mul(z, z);
    const vd q01 = V::fma(V::set1(t::FAST_Q[1]), z, V::set1(t::FAST_Q[0]));
    const vd q23 = V::fma(V::set1(t::FAST_Q[3]), z, V::set1(t::FAST_Q[2]));
    const vd q24 = V::fma(V::set1(t::FAST_Q[4]), z2, q23);
    const vd q = V::fma(q24, z2, q01);
    const vd w = V::fma(q, z, V::set1(detail::NEG_HALF));
    const vd c = V::fma(k, V::set1(t::LN2_FAST_LO), t_mid);
    const vd lo = V::fma(z2, w, V::add(c, e1));
    yh = V::add(s, lo);
    const vd yl = V::sub(lo, V::sub(yh, s));
    decided = V::cmp_eq(
        V::fma(yl, quick_test<V, detail::LOG_FMA_QUICK, detail::LOG_FMA_QUICK_NONZERO_K>(k), yh),
        yh);
    yl_out = yl;
  } else {
    // m = mh + ml with mh its top 21 bits: mh*r (21 + 14 bits) and ml*r (32 + 14) are
    // exact, mh*r - 1 is exact by Sterbenz's lemma (mh*r is within 2^-8 of 1), and the sum
    // is the exact z, which is a double.
    const vd mh = V::and_(m, V::set1(from_bits(HI_WORD_MASK)));
    const vd ml = V::sub(m, mh);
    const vd z = V::add(V::sub(V::mul(mh, r), V::set1(detail::ONE)), V::mul(ml, r));
    const vd a = V::add(V::mul(k, V::set1(t::LN2_HI)), t_hi);
    const vd s = V::add(a, z);
    const vd e1 = V::sub(z, V::sub(s, a));
    const vd z2 = V::mul(z, z);
    const vd q01 = V::add(V::set1(t::FAST_Q[0]), V::mul(V::set1(t::FAST_Q[1]), z));
    const vd q24 = V::add(V::add(V::set1(t::FAST_Q[2]), V::mul(V::set1(t::FAST_Q[3]), z)),
                          V::mul(V::set1(t::FAST_Q[4]), z2));
    const vd q = V::add(q01, V::mul(q24, z2));
    const vd z3 = V::mul(z2, z);
    const vd hz = V::mul(z2, V::set1(detail::NEG_HALF));
    const vd c = V::add(V::mul(k, V::set1(t::LN2_FAST_LO)), t_mid);
    const vd lo = V::add(V::add(V::add(c, e1), hz), V::mul(z3, q));
    yh = V::add(s, lo);
    const vd yl = V::sub(lo, V::sub(yh, s));
    decided = V::cmp_eq(V::add(yh, V::mul(yl, quick_test<V, detail::LOG_PORTABLE_QUICK,
                                                         detail::LOG_PORTABLE_QUICK_NONZERO_K>(k))),
                        yh);
    yl_out = yl;
  }
  // Positive normal numbers only: the ordered compares are false for NaNs.
  const auto normal =
      V::mask_and(V::cmp_ge(x, V::set1(MIN_NORMAL)), V::cmp_lt(x, V::set1(POSITIVE_INFINITY)));
  done = V::lane_bits(V::mask_and(decided, normal));
  k_out = k;
  return yh;
}

// The lanes of a vector with undecided lanes that the precise stage's test decides where
// k != 0, when the lanes were not tested so at once (TEST_PER_LANE).
template <class V>
inline unsigned second_test(typename V::vd x, typename V::vd yh, typename V::vd yl,
                            typename V::vd k) noexcept {
  if constexpr (TEST_PER_LANE<V>) {
    return 0;
  } else {
    typename V::mask decided;
    if constexpr (FUSED<V>)
      decided = V::cmp_eq(V::fma(yl, V::set1(detail::LOG_FMA_QUICK_NONZERO_K.test), yh), yh);
    else
      decided =
          V::cmp_eq(V::add(yh, V::mul(yl, V::set1(detail::LOG_PORTABLE_QUICK_NONZERO_K.test))), yh);
    const auto normal =
        V::mask_and(V::cmp_ge(x, V::set1(MIN_NORMAL)), V::cmp_lt(x, V::set1(POSITIVE_INFINITY)));
    return V::lane_bits(V::mask_and(V::mask_andnot(V::cmp_eq(k, V::set1(0.0)), decided), normal));
  }
}

// A vector whose lanes the fast evaluation has not all finished (`done`): subnormal lanes
// get a second pass, scaled into the normal range, the positive finite lanes still
// undecided take the precise stage, and the rest go through the scalar log, in element
// order. Inlined: out of line, the call and its copies through the stack cost
// more than the registers the common loop gains (measured: about 10 % on AVX-512, a third
// on subnormal arguments).
template <class V>
inline void finish_vector(const typename V::vd& vx, const typename V::vd& y, unsigned done,
                          double* out) noexcept {
  constexpr std::size_t W = V::WIDTH;
  // The arguments are kept from the load, so out may be x itself.
  double xs[W], ys[W], scaled[W];
  V::store(xs, vx);
  V::store(ys, y);
  const auto positive = V::cmp_gt(vx, V::set1(0.0));
  const unsigned finite =
      V::lane_bits(V::mask_and(positive, V::cmp_lt(vx, V::set1(POSITIVE_INFINITY))));
  const unsigned tiny = V::lane_bits(V::mask_and(positive, V::cmp_lt(vx, V::set1(MIN_NORMAL))));
  unsigned tiny_done = 0;
  if (tiny != 0) {
    const typename V::vd as_integer = V::sub(
        V::as_double(V::or64(V::as_int(vx), V::set1_64(TWO52_BITS))), V::set1(detail::TWO52));
    typename V::vd yl, k;
    const typename V::vd y_scaled = log_lanes<V, true>(as_integer, tiny_done, yl, k);
    tiny_done |= second_test<V>(as_integer, y_scaled, yl, k);
    V::store(scaled, y_scaled);
    tiny_done &= tiny;
  }
  for (std::size_t j = 0; j < W; ++j)
    out[j] = (done >> j & 1) != 0        ? ys[j]
             : (tiny_done >> j & 1) != 0 ? scaled[j]
             : (finite >> j & 1) != 0    ? precise<V>(xs[j])
                                         : detail::log_lane(xs[j]);
}

// A vector whose lanes the first test did not all decide: the second test, then the vector
// stored whole or finished lane by lane.
template <class V>
inline void finish_undecided(const typename V::vd& vx, const typename V::vd& y,
                             const typename V::vd& yl, const typename V::vd& k, unsigned done,
                             double* out) noexcept {
  done |= second_test<V>(vx, y, yl, k);
  if (done == (1u << V::WIDTH) - 1)
    V::store(out, y);
  else
    finish_vector<V>(vx, y, done, out);
}

// A round: two vectors, both loaded and evaluated before either is stored (out may be x
// itself). The arguments, the results, the lanes finished and what second_test needs.
template <class V>
struct log_round {
  typename V::vd x0, x1, y0, y1, yl0, yl1, k0, k1;
  unsigned done0, done1;

  static constexpr unsigned ALL = (1u << V::WIDTH) - 1;
  bool finished() const noexcept { return (done0 & done1) == ALL; }
};

// The round at x: every evaluation of a round, in the loop and out of line, is this one.
template <class V>
[[gnu::always_inline]] inline log_round<V> evaluate_round(const double* x) noexcept {
  constexpr std::size_t W = V::WIDTH;
  log_round<V> r;
  r.x0 = V::load(x);
  r.x1 = V::load(x + W);
  r.y0 = log_lanes<V, false>(r.x0, r.done0, r.yl0, r.k0, x);
  r.y1 = log_lanes<V, false>(r.x1, r.done1, r.yl1, r.k1, x + W);
  return r;
}

// A round the kernel finished, stored whole.
template <class V>
inline void store_round(const log_round<V>& r, double* out) noexcept {
  V::store(out, r.y0);
  V::store(out + V::WIDTH, r.y1);
}

// A round it did not: each vector finished, in element order.
template <class V>
inline void finish_round(const log_round<V>& r, double* out) noexcept {
  finish_undecided<V>(r.x0, r.y0, r.yl0, r.k0, r.done0, out);
  finish_undecided<V>(r.x1, r.y1, r.yl1, r.k1, r.done1, out + V::WIDTH);
}

// Rounds from i on, as long as the kernel finishes every lane: returns where the first
// round it does not finish starts, with that round in `left`, or where the rounds end.
// Out of line and without a call, so the constants of the evaluation stay in registers;
// in a loop that also holds the calls of the finishing, each call clobbers the vector
// registers and the compiler reloads the constants from the stack in every round.
template <class V>
[[gnu::noinline, gnu::flatten]] std::size_t log_rounds_decided(const double* x, double* out,
                                                               std::size_t i, std::size_t n,
                                                               log_round<V>& left) noexcept {
  constexpr std::size_t W = V::WIDTH;
  for (; i + 2 * W <= n; i += 2 * W) {
    const log_round<V> r = evaluate_round<V>(x + i);
    if (!r.finished()) [[unlikely]] {
      // Field by field: a copy of the whole round would keep it in memory in every round.
      left = {r.x0, r.x1, r.y0, r.y1, r.yl0, r.yl1, r.k0, r.k1, r.done0, r.done1};
      break;
    }
    store_round<V>(r, out + i);
  }
  return i;
}

// Whether the rounds run out of line (log_rounds_decided): with 32 vector registers
// (AVX-512) the constants of the evaluation fit beside two vectors in flight, and keeping
// them there saves more than leaving and entering the loop at each unfinished round costs;
// with 16 (AVX2, SSE2) they do not fit in any case.
template <class V>
inline constexpr bool ROUNDS_OUT_OF_LINE = V::MASKED_STEPS;

// The rounds, each one the kernel does not finish finished in element order; then one
// vector, then the scalar tail.
template <class V>
inline void log_array_loop(const double* x, double* out, std::size_t n) noexcept {
  constexpr std::size_t W = V::WIDTH;
  constexpr unsigned ALL = (1u << W) - 1;
  std::size_t i = 0;
  if constexpr (ROUNDS_OUT_OF_LINE<V>) {
    log_round<V> r;
    for (; (i = log_rounds_decided<V>(x, out, i, n, r)) + 2 * W <= n; i += 2 * W)
      finish_round<V>(r, out + i);
  } else {
    for (; i + 2 * W <= n; i += 2 * W) {
      const log_round<V> r = evaluate_round<V>(x + i);
      if (r.finished()) {
        store_round<V>(r, out + i);
        continue;
      }
      finish_round<V>(r, out + i);
    }
  }
  for (; i + W <= n; i += W) {
    const typename V::vd vx = V::load(x + i);
    unsigned done;
    typename V::vd yl, k;
    const typename V::vd y = log_lanes<V, false>(vx, done, yl, k, x + i);
    if (done == ALL)
      V::store(out + i, y);
    else
      finish_undecided<V>(vx, y, yl, k, done, out + i);
  }
  for (; i < n; ++i) out[i] = detail::log_lane(x[i]);
}

}  // namespace log_kernel
}  // namespace
}  // namespace mcn::numeric
