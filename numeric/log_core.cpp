// The correctly rounded natural logarithm: a fast evaluation with a rounding test, and an
// accurate triple-double evaluation for the arguments the test cannot decide.
//
// Reduction (both evaluations): x = 2^k * m with m in [0.708, 1.416), a bucket j of m from
// the bits of the pattern, and r ~ 1/m from the bucket's row. Then
//   log(x) = k*ln2 - log(r) + log1p(z),   z = m*r - 1,
// and z is exactly a double (the table generator checks it for every bucket). The accurate
// evaluation uses ROWS (256 buckets, |z| <= 1.375 * 2^-9), the fast one FAST_R and FAST_T (512
// buckets, |z| <= 2^-9, z from one integer product). Next to 1.0 both have r = 1, so near 1
// nothing cancels and the result keeps its relative accuracy.
//
// This file holds the portable variant, the accurate evaluation and the error path
// (log_core_fma.cpp the FMA variant, variant.hpp the choice between them). Only IEEE double
// operations in a fixed order and integer bit operations: no FMA (exact products are split
// by Veltkamp's method), no library call, no state.
#include "numeric/log_core.hpp"

#include <bit>
#include <cstdint>

#include "matherror/math_error_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

inline constexpr std::uint64_t MAGNITUDE_MASK = ~SIGN_MASK;         // all but the sign
inline constexpr std::uint64_t EXPONENT_FIELD_MASK = NEG_INF_BITS;  // sign + exponent
inline constexpr std::uint32_t TAG_LOG_ZERO = 2;                    // log of ±0: pole
inline constexpr std::uint32_t TAG_LOG_NEGATIVE = 3;                // log below zero: domain error
inline constexpr std::uint64_t TWO52_BITS = 0x4330'0000'0000'0000;  // 4.503599627370496e+15
inline constexpr double TWO52 = from_bits(TWO52_BITS);
static_assert(TWO52 == 0x1p52);
inline constexpr int SUBNORMAL_SCALE_EXPONENT = 52;
inline constexpr double NEG_HALF = -0.5;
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

// ---------------------------------------------------------------------------------------
// Accurate evaluation.
//
// Values are floating-point expansions: components in increasing magnitude, pairwise
// non-overlapping, whose exact sum is the value. Adding a double and compressing are
// error-free, so the only errors are the truncations to three components (below 2^-150
// relative) and the polynomial's: log1p(z) by its Taylor series to degree 15, truncation
// below |z| * 2^-130, terms of degree 10..15 in double, 4..9 in double-double (their
// rounding stays below |z| * 2^-128), and the last three Horner steps in expansions.
// The table and ln 2 enter as exact sums of doubles; k*LN2_LO is split exactly too.

inline constexpr int EXPANSION_CAPACITY = 16;

struct expansion {
  double c[EXPANSION_CAPACITY];  // c[0] smallest; only c[0..n) are meaningful
  int n;
};

// e += b, exactly; zero components are dropped.
inline void grow(expansion& e, double b) noexcept {
  double q = b;
  int out = 0;
  for (int i = 0; i < e.n; ++i) {
    const pair s = two_sum(q, e.c[i]);
    q = s.hi;
    if (s.lo != 0) e.c[out++] = s.lo;
  }
  e.c[out++] = q;
  e.n = out;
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

// c + z * v, exactly up to the final truncation to three components.
inline log_triple mul_add(const log_triple& c, double z, const log_triple& v) noexcept {
  expansion e;
  e.n = 0;
  const pair p0 = two_prod(z, v.h);
  const pair p1 = two_prod(z, v.m);
  const pair p2 = two_prod(z, v.l);
  grow(e, p2.lo);
  grow(e, p2.hi);
  grow(e, p1.lo);
  grow(e, p1.hi);
  grow(e, p0.lo);
  grow(e, c.l);
  grow(e, c.m);
  grow(e, p0.hi);
  grow(e, c.h);
  compress(e);
  return top_three(e);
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
  const log_triple c2{NEG_HALF, 0.0, 0.0};
  const log_triple c1{1.0, 0.0, 0.0};
  const log_triple zero{0.0, 0.0, 0.0};
  log_triple v = mul_add(c3, z, {qh, ql, 0.0});
  v = mul_add(c2, z, v);
  v = mul_add(c1, z, v);
  return mul_add(zero, z, v);
}

log_triple log_accurate_reduced(double k, const t::row& row, double z) noexcept {
  const log_triple p = log1p_accurate(z);
  const pair k_lo = two_prod(k, t::LN2_LO);
  expansion e;
  e.n = 0;
  grow(e, row.t_lo);
  grow(e, k_lo.lo);
  grow(e, k_lo.hi);
  grow(e, p.l);
  grow(e, row.t_mid);
  grow(e, k * t::LN2_MID);  // exact: 42-bit constant times an 11-bit integer
  grow(e, p.m);
  grow(e, p.h);
  grow(e, k * t::LN2_HI + row.t_hi);  // exact: both are multiples of 2^-42 below 2^10
  compress(e);
  return top_three(e);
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

// Splits x (positive, finite, pattern ix, exponent already adjusted by k_adjust) into the
// exponent k, its table row and the exact reduced argument z.
struct reduced {
  double k;
  const t::row* row;
  double z;
};

inline reduced reduce(std::uint64_t ix, int k_adjust) noexcept {
  const std::uint64_t u = ix - t::REDUCTION_OFFSET_BITS;
  // Arithmetic shift: k is negative below the offset.
  const int k = static_cast<int>(static_cast<std::int64_t>(u) >> t::EXPONENT_SHIFT) + k_adjust;
  const t::row& row = t::ROWS[(u >> t::BUCKET_SHIFT) & t::BUCKET_MASK];
  const double m = from_bits(ix - (u & EXPONENT_FIELD_MASK));
  // m*r - 1 is a double; mh*r and ml*r are exact (21 + 13 and 32 + 13 bits), mh*r - 1 is
  // exact by Sterbenz's lemma, and the sum of the two exact parts is the exact result.
  const double mh = clear_lo(m);
  const double ml = m - mh;
  const double z = (mh * row.r - 1.0) + ml * row.r;
  return {static_cast<double>(k), &row, z};
}

}  // namespace

[[gnu::noinline]] double log_special(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if ((ix & MAGNITUDE_MASK) > POS_INF_BITS) return x + x;  // NaN: quieted
  if (ix == POS_INF_BITS) return x;
  // The dispatcher reads the argument and the provisional result through pointers and may
  // overwrite the result; a one-argument function passes its argument's address twice.
  const bool zero = (ix & MAGNITUDE_MASK) == 0;
  const double argument = x;
  double result = from_bits(zero ? NEG_INF_BITS : INDEFINITE_BITS);
  math_error_support(&argument, &argument, &result, zero ? TAG_LOG_ZERO : TAG_LOG_NEGATIVE);
  return result;
}

log_triple log_accurate(double x) noexcept {
  std::uint64_t ix = bits(x);
  int k_adjust = 0;
  if (ix < MIN_NORMAL_BITS) {
    ix = bits(x * TWO52);
    k_adjust = -SUBNORMAL_SCALE_EXPONENT;
  }
  const reduced r = reduce(ix, k_adjust);
  return log_accurate_reduced(r.k, *r.row, r.z);
}

namespace {

// Fast evaluation. See the analysis above log_positive.
inline constexpr std::uint64_t FRACTION_MASK = 0x000F'FFFF'FFFF'FFFF;     // stored significand bits
inline constexpr std::uint64_t IMPLICIT_BIT = 0x0010'0000'0000'0000;      // 2^52
inline constexpr double TWO_M66 = from_bits(0x3BD0'0000'0000'0000);       // 2^-66: unit of zi
inline constexpr double NEG_TWO_M133 = from_bits(0xB7A0'0000'0000'0000);  // -2^-133
static_assert(TWO_M66 == 0x1p-66 && NEG_TWO_M133 == -0x1p-133);
// Clearing the low 27 bits of a double leaves 26 significant bits.
inline constexpr std::uint64_t TOP_26_MASK = 0xFFFF'FFFF'F800'0000;

// x truncated to its top 26 significant bits. Done with a vector AND so the value stays in
// its floating-point register: a round trip through an integer register costs more latency.
// Only the low lane matters, so the mask is a scalar load.
inline double top_26_bits(double x) noexcept {
  return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(x), _mm_set_sd(from_bits(TOP_26_MASK))));
}

}  // namespace

[[gnu::noinline]] double log_rounded_accurate(double x) noexcept {
  return round_triple(log_accurate(x));
}

// Fast evaluation. With zi = z * 2^66 split as zhi + zli (zhi its top 26 bits, so that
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
// This is the precise stage: the quick stage below runs first and falls back to it.
namespace {
[[gnu::noinline]] double portable_precise(double x) noexcept {
  std::uint64_t ix = bits(x);
  // One unsigned compare catches everything but positive normal numbers.
  if (ix - MIN_NORMAL_BITS >= POS_INF_BITS - MIN_NORMAL_BITS) [[unlikely]] {
    if (ix == 0 || ix >= POS_INF_BITS) return log_special(x);
    ix = log_normalize_subnormal(ix);
  }
  const std::uint64_t u = ix - t::REDUCTION_OFFSET_BITS;
  // Arithmetic shift: k is negative below the offset.
  const double k = static_cast<double>(static_cast<std::int64_t>(u) >> t::EXPONENT_SHIFT);
  const std::uint64_t i = (ix >> t::FAST_INDEX_SHIFT) & t::FAST_INDEX_MASK;
  const t::fast_log_r& row = t::FAST_T[i];

  // z = m*r - 1 exactly: the significand times FAST_R[i] is (m*r) * 2^66, and modulo 2^64
  // only zi = z * 2^66 remains (|z| <= 2^-9), an integer of at most 53 significant bits.
  const std::uint64_t zu = ((ix & FRACTION_MASK) | IMPLICIT_BIT) * t::FAST_R[i];
  const double zi = static_cast<double>(static_cast<std::int64_t>(zu));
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

// The quick stage, the FMA variant's quick stage without FMA (see log_core_fma.cpp) and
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
[[gnu::always_inline]] inline double portable_quick(double x, std::uint64_t ix) noexcept {
  const std::uint64_t u = ix - t::REDUCTION_OFFSET_BITS;
  // Arithmetic shift: k is negative below the offset.
  const double k = static_cast<double>(static_cast<std::int64_t>(u) >> t::EXPONENT_SHIFT);
  const std::uint64_t i = (ix >> t::FAST_INDEX_SHIFT) & t::FAST_INDEX_MASK;
  const t::fast_log_r& row = t::FAST_T[i];
  // z = m*r - 1 exactly, as in the precise stage.
  const std::uint64_t zu = ((ix & FRACTION_MASK) | IMPLICIT_BIT) * t::FAST_R[i];
  const double z = static_cast<double>(static_cast<std::int64_t>(zu)) * TWO_M66;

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
  return portable_precise(x);
}

// Everything but positive normal numbers, out of line so the common path needs no frame.
[[gnu::noinline]] double portable_unusual(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if (ix == 0 || ix >= POS_INF_BITS) return log_special(x);
  return portable_quick(x, log_normalize_subnormal(ix));
}

}  // namespace

double log_positive_portable(double x) noexcept {
  const std::uint64_t ix = bits(x);
  // One unsigned compare catches everything but positive normal numbers.
  if (ix - MIN_NORMAL_BITS >= POS_INF_BITS - MIN_NORMAL_BITS) [[unlikely]]
    return portable_unusual(x);
  return portable_quick(x, ix);
}

}  // namespace mcn::numeric::detail
