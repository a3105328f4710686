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
#include "numeric/log_core.hpp"
#include "numeric/log_reduction.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

inline constexpr double VELTKAMP_SPLITTER = 134217729.0;  // 2^27 + 1

struct pair {
  double hi, lo;
};

// s + e == a + b exactly, for any a and b (no overflow).
inline pair two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double bb = s - a;
  const double e = (a - (s - bb)) + (b - bb);
  return {s, e};
}

// s + e == a + b exactly when |a| >= |b| (or a == 0).
inline pair fast_two_sum(double a, double b) noexcept {
  const double s = a + b;
  const double e = b - (s - a);
  return {s, e};
}

// a == hi + lo with hi holding the top 26 bits: products of two halves are exact.
inline pair split(double a) noexcept {
  const double c = VELTKAMP_SPLITTER * a;
  const double hi = c - (c - a);
  return {hi, a - hi};
}

// p + e == a * b exactly (Dekker), for operands far from overflow and underflow.
inline pair two_prod(double a, double b) noexcept {
  const double p = a * b;
  const pair as = split(a);
  const pair bs = split(b);
  const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
  return {p, e};
}

inline constexpr int EXPANSION_CAPACITY = 16;

struct expansion {
  double c[EXPANSION_CAPACITY];  // c[0] smallest; only c[0..n) are meaningful
  int n;
};

// The exact sum of the N terms b[0], b[1], ... as an expansion of N components: each term
// in turn added by Shewchuk's expansion growth. Zero components are kept, so every size is
// known when compiling, the loops unroll and the components stay in registers; compress
// drops them (adding a zero is exact and leaves the running sum as it is, so the non-zero
// components and the compressed result are those of a growth that drops them at once, and
// the data-dependent branches that dropping needs, mispredicted about as often as taken, are
// left to compress alone).
template <int N>
inline expansion sum_exactly(const double (&b)[N]) noexcept {
  static_assert(N <= EXPANSION_CAPACITY);
  double c[N];
#pragma GCC unroll 16
  for (int k = 0; k < N; ++k) {
    double q = b[k];
#pragma GCC unroll 16
    for (int i = 0; i < k; ++i) {
      const pair s = two_sum(q, c[i]);
      q = s.hi;
      c[i] = s.lo;
    }
    c[k] = q;
  }
  expansion e;
  e.n = N;
#pragma GCC unroll 16
  for (int i = 0; i < N; ++i) e.c[i] = c[i];
  return e;
}

// Rewrites e with the same exact sum so that its largest component approximates the
// sum to within an ulp and every component is non-overlapping (Shewchuk's compression).
inline void compress(expansion& e) noexcept {
  if (e.n <= 1) return;
  double g[EXPANSION_CAPACITY];
  int bottom = e.n - 1;
  double q = e.c[e.n - 1];
  for (int i = e.n - 2; i >= 0; --i) {
    const pair s = fast_two_sum(q, e.c[i]);
    if (s.lo != 0) {
      g[bottom--] = s.hi;
      q = s.lo;
    } else {
      q = s.hi;
    }
  }
  g[bottom] = q;
  int top = 0;
  for (int i = bottom + 1; i < e.n; ++i) {
    const pair s = fast_two_sum(g[i], q);
    q = s.hi;
    if (s.lo != 0) e.c[top++] = s.lo;
  }
  e.c[top++] = q;
  e.n = top;
}

// The three largest components of a compressed expansion, largest first.
inline log_triple top_three(const expansion& e) noexcept {
  log_triple r{0.0, 0.0, 0.0};
  if (e.n >= 1) r.h = e.c[e.n - 1];
  if (e.n >= 2) r.m = e.c[e.n - 2];
  if (e.n >= 3) r.l = e.c[e.n - 3];
  return r;
}

// c + z * v, exactly up to the final truncation to three components; the components known
// to be zero (v.l in the first step, c.m and c.l of a coefficient that is one double, all
// of c in the last step) are left out of the sum.
template <int N>
inline log_triple compressed(const double (&terms)[N]) noexcept {
  expansion e = sum_exactly(terms);
  compress(e);
  return top_three(e);
}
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

// Rounds h + m + l to nearest. The tail m + l is first rounded to odd: its last bit then
// records whether anything was lost, so the final addition cannot mistake a value near a
// midpoint for the midpoint itself.
double round_triple(const log_triple& v) noexcept {
  const pair s = fast_two_sum(v.h, v.m);
  const pair u = two_sum(s.lo, v.l);
  double tail = u.hi;
  if (u.lo != 0 && (bits(tail) & 1) == 0) {
    // Same sign: move away from zero by one ulp; opposite signs: toward zero.
    const bool same_sign = (bits(tail) ^ bits(u.lo)) >> 63 == 0;
    tail = from_bits(same_sign ? bits(tail) + 1 : bits(tail) - 1);
  }
  return s.hi + tail;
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
