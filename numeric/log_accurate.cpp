// SPDX-License-Identifier: MIT
// The accurate evaluation of the logarithm: log(x) as a triple-double with a relative error
// below 2^-125, and its rounding to nearest. The fast stages of both variants use it only
// for the arguments whose rounding their test cannot decide (about one call in 2^14).
// The reduction is log_reduction.hpp's, on ROWS.
//
// Values are floating-point expansions: components in increasing magnitude, pairwise
// non-overlapping, whose exact sum is the value. Adding a double and compressing are
// error-free, so the only errors are the truncations to three components (below 2^-150
// relative) and the polynomial's: log1p(z) by its Taylor series to degree 15, truncation
// below |z| * 2^-130, terms of degree 10..15 in double, 4..9 in double-double (their
// rounding stays below |z| * 2^-128), and the last three Horner steps in expansions.
// The table and ln 2 enter as exact sums of doubles; k*LN2_LO is split exactly too.
//
// Only IEEE double operations in a fixed order and integer bit operations: no FMA (exact
// products are split by Veltkamp's method), no library call, no state.
#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_expansion.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;
using namespace log_expansion;

// c + z * v, exactly up to the final truncation to three components; the components known
// to be zero (v.l in the first step, c.m and c.l of a coefficient that is one double, all
// of c in the last step) are left out of the sum.
inline log_triple mul_add(const log_triple& c, double z, double vh, double vm) noexcept {
  const pair p0 = two_prod(z, vh);
  const pair p1 = two_prod(z, vm);
  return compressed({p1.lo, p1.hi, p0.lo, c.l, c.m, p0.hi, c.h});
}
inline log_triple mul_add(double c, double z, const log_triple& v) noexcept {
  const pair p0 = two_prod(z, v.h);
  const pair p1 = two_prod(z, v.m);
  const pair p2 = two_prod(z, v.l);
  return compressed({p2.lo, p2.hi, p1.lo, p1.hi, p0.lo, p0.hi, c});
}
inline log_triple mul(double z, const log_triple& v) noexcept {
  const pair p0 = two_prod(z, v.h);
  const pair p1 = two_prod(z, v.m);
  const pair p2 = two_prod(z, v.l);
  return compressed({p2.lo, p2.hi, p1.lo, p1.hi, p0.lo, p0.hi});
}

// log1p(z) for |z| <= 1.375 * 2^-9, relative error below 2^-127.
log_triple log1p_accurate(double z) noexcept {
  // Degrees 15 down to 10 in double.
  double q = t::ACC_C1[5];
  for (int n = 4; n >= 0; --n) q = t::ACC_C1[static_cast<unsigned>(n)] + z * q;
  // Degrees 9 down to 4 in double-double.
  double qh = q;
  double ql = 0.0;
  for (int n = 5; n >= 0; --n) {
    const unsigned i = static_cast<unsigned>(2 * n);
    pair p = two_prod(z, qh);
    p.lo = p.lo + z * ql;
    pair s = two_sum(t::ACC_C2[i], p.hi);
    s.lo = s.lo + (p.lo + t::ACC_C2[i + 1]);
    const pair r = fast_two_sum(s.hi, s.lo);
    qh = r.hi;
    ql = r.lo;
  }
  // Degrees 3, 2, 1 and the final factor z in expansions.
  const log_triple c3{t::ACC_C3[0], t::ACC_C3[1], t::ACC_C3[2]};
  log_triple v = mul_add(c3, z, qh, ql);
  v = mul_add(NEG_HALF, z, v);
  v = mul_add(ONE, z, v);
  return mul(z, v);
}

log_triple log_accurate_reduced(double k, const t::row& row, double z) noexcept {
  const log_triple p = log1p_accurate(z);
  const pair k_lo = two_prod(k, t::LN2_LO);
  // k*LN2_MID is exact (a 42-bit constant times an 11-bit integer), and so is k*LN2_HI +
  // t_hi (both are multiples of 2^-42 below 2^10).
  return compressed({row.t_lo, k_lo.lo, k_lo.hi, p.l, row.t_mid, k * t::LN2_MID, p.m, p.h,
                     k * t::LN2_HI + row.t_hi});
}

// Splits x (positive, finite, pattern ix, whose exponent is k_adjust above x's own) into the
// exponent k, its table row and the exact reduced argument z.
struct reduced {
  double k;
  const t::row* row;
  double z;
};

inline reduced reduce(std::uint64_t ix, std::int64_t k_adjust) noexcept {
  const t::row& row = accurate_row(ix);
  const double m = log_significand(ix);
  // m*r - 1 is a double; mh*r and ml*r are exact (21 + 13 and 32 + 13 bits), mh*r - 1 is
  // exact by Sterbenz's lemma, and the sum of the two exact parts is the exact result.
  const double mh = clear_lo(m);
  const double ml = m - mh;
  const double z = (mh * row.r - ONE) + ml * row.r;
  return {static_cast<double>(log_exponent(ix) + k_adjust), &row, z};
}

}  // namespace

log_triple log_accurate(double x) noexcept {
  std::uint64_t ix = bits(x);
  std::int64_t k_adjust = 0;
  if (ix < MIN_NORMAL_BITS) {
    // A subnormal operand: DAZ would read it as zero. The fast stages normalise with
    // integer operations and need no such care.
    ix = bits(fpenv::in_default_modes([](double v) { return v * TWO52; }, x));
    k_adjust = -TWO52_EXPONENT;
  }
  const reduced r = reduce(ix, k_adjust);
  return log_accurate_reduced(r.k, *r.row, r.z);
}

[[gnu::noinline]] double log_rounded_accurate(double x) noexcept {
  return round_triple(log_accurate(x));
}

}  // namespace mcn::numeric::detail
