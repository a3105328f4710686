// The correctly rounded natural logarithm: a fast double-double evaluation with a rounding
// test, and an accurate triple-double evaluation for the arguments the test cannot decide.
//
// Reduction (both evaluations): x = 2^k * m with m in [0.708, 1.416), the bucket j of m
// from eight bits of the pattern, and r = ROWS[j].r ~ 1/m. Then
//   log(x) = k*ln2 - log(r) + log1p(z),   z = m*r - 1,   |z| <= 1.375 * 2^-9,
// and z is exactly a double (the table generator checks it for every bucket). The bucket
// of 1.0 has r = 1, so near 1 nothing cancels and the result keeps its relative accuracy.
//
// Only IEEE double operations in a fixed order and integer bit operations: no FMA (exact
// products are split by Veltkamp's method), no library call, no state.
#include "numeric/log_core.hpp"

#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/log_table.hpp"

namespace mcn::numeric::detail {
namespace {

namespace t = log_table;

inline constexpr std::uint64_t MIN_NORMAL_BITS = 0x0010'0000'0000'0000;  // 2^-1022
inline constexpr std::uint64_t INFINITY_BITS = 0x7FF0'0000'0000'0000;    // +infinity
inline constexpr std::uint64_t MAGNITUDE_MASK = 0x7FFF'FFFF'FFFF'FFFF;   // all but the sign
inline constexpr std::uint64_t NEG_INFINITY_BITS = 0xFFF0'0000'0000'0000;
inline constexpr std::uint64_t DEFAULT_NAN_BITS = 0xFFF8'0000'0000'0000;
inline constexpr std::uint64_t EXPONENT_FIELD_MASK = 0xFFF0'0000'0000'0000;  // sign + exponent
// Clearing the low 27 bits leaves 26 significant bits, so the square is exact.
inline constexpr std::uint64_t HALF_SPLIT_MASK = 0xFFFF'FFFF'F800'0000;
inline constexpr std::uint64_t TWO52_BITS = 0x4330'0000'0000'0000;  // 4.503599627370496e+15
inline constexpr double TWO52 = from_bits(TWO52_BITS);
static_assert(TWO52 == 0x1p52);
inline constexpr int SUBNORMAL_SCALE_EXPONENT = 52;
inline constexpr double NEG_HALF = -0.5;
inline constexpr double VELTKAMP_SPLITTER = 134217729.0;  // 2^27 + 1
// Bound on the relative error of the fast evaluation, with a factor four to spare over
// the analysis in log_positive.
inline constexpr std::uint64_t FAST_ERROR_BITS = 0x3BE0'0000'0000'0000;  // 2^-65
inline constexpr double FAST_ERROR = from_bits(FAST_ERROR_BITS);
static_assert(FAST_ERROR == 0x1p-65);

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

// Zero, negative, subnormal, infinite and NaN arguments.
[[gnu::noinline]] double log_special(double x) noexcept {
  const std::uint64_t ix = bits(x);
  if ((ix & MAGNITUDE_MASK) > INFINITY_BITS) return x + x;  // NaN: quieted
  if (ix == INFINITY_BITS) return x;
  // The binding never passes zero or negative numbers; give log's own results anyway.
  if ((ix & MAGNITUDE_MASK) == 0) return from_bits(NEG_INFINITY_BITS);
  return from_bits(DEFAULT_NAN_BITS);
}

[[gnu::noinline]] double log_accurate_rounded(double k, const t::row* row, double z) noexcept {
  return round_triple(log_accurate_reduced(k, *row, z));
}

}  // namespace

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

// Fast evaluation, error analysis (relative to y = log x; |z| <= 2^-8.54, and outside the
// bucket of 1.0 |z| <= 2|y|):
//   A = k*LN2_HI + t_hi exact; (s, e1) = A + z exact (Fast2Sum: |t_hi| >= |z| in every
//   other bucket, checked by the generator); hz = -zh^2/2 exact and (s2, e2) = s + hz
//   exact; lz = -zl*(z + zh)/2 within 2^-78 z^2.
//   P = z^3 (c3 + ... + c8 z^5): Taylor remainder below z^9/9 <= 2^-71.6 |z|; rounding of
//   P and its coefficients below 7 * 2^-53 |P| <= 2^-69 |z|.
//   lo = k*LN2_FAST_LO + t_mid + e1 + e2 + lz + P: the dropped t_lo and the error of
//   LN2_FAST_LO stay below 2^-95 |y|, the additions below 2^-53 * 2^-17 |z| each.
// In all below 2^-67 |y|; the test uses 2^-65 |yh|.
double log_positive(double x) noexcept {
  std::uint64_t ix = bits(x);
  int k_adjust = 0;
  // One unsigned compare catches everything but positive normal numbers.
  if (ix - MIN_NORMAL_BITS >= INFINITY_BITS - MIN_NORMAL_BITS) [[unlikely]] {
    if (ix == 0 || ix >= INFINITY_BITS) return log_special(x);
    // Subnormal: scaling by 2^52 is exact and makes it normal.
    ix = bits(x * TWO52);
    k_adjust = -SUBNORMAL_SCALE_EXPONENT;
  }
  const reduced r = reduce(ix, k_adjust);
  const t::row& row = *r.row;
  const double k = r.k;
  const double z = r.z;

  const double a = k * t::LN2_HI + row.t_hi;
  const double s = a + z;
  const double e1 = z - (s - a);

  const double zh = from_bits(bits(z) & HALF_SPLIT_MASK);
  const double zl = z - zh;
  const double hz = NEG_HALF * zh * zh;
  const double s2 = s + hz;
  const double e2 = hz - (s2 - s);
  const double lz = NEG_HALF * (zl * (z + zh));

  const double z2 = z * z;
  const double z3 = z2 * z;
  const double z4 = z2 * z2;
  const double q01 = t::FAST_C[0] + t::FAST_C[1] * z;
  const double q23 = t::FAST_C[2] + t::FAST_C[3] * z;
  const double q45 = t::FAST_C[4] + t::FAST_C[5] * z;
  const double q = (q01 + z2 * q23) + z4 * q45;
  const double p = z3 * q;

  const double lo = ((k * t::LN2_FAST_LO + row.t_mid) + (e1 + e2)) + (lz + p);
  const double yh = s2 + lo;
  const double yl = lo - (yh - s2);
  const double err = from_bits(bits(yh) & MAGNITUDE_MASK) * FAST_ERROR;
  if (yh + (yl + err) == yh + (yl - err)) return yh;
  return log_accurate_rounded(k, r.row, z);
}

}  // namespace mcn::numeric::detail
