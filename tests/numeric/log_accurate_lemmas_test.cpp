// SPDX-License-Identifier: MIT
// The lemmas the accurate stage's proof (proofs/log/accurate.g) takes from its exact
// arithmetic, checked in exact arithmetic (MPFR, wide enough that every sum of doubles is
// exact) over adversarial inputs: the truncation of a compressed expansion to its three
// largest components stays below LOG_EXPANSION_TRUNCATION relative; the products by k with
// the parts of ln 2, k*LN2_HI + t_hi and Dekker's product are exact; and the final rounding
// of the triple is the correctly rounded sum.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "numeric/log_bounds.hpp"
#include "numeric/log_expansion.hpp"
#include "numeric/log_table.hpp"
#include "support/random.hpp"

namespace {

namespace d = mcn::numeric::detail;
namespace x = d::log_expansion;
namespace t = d::log_table;
using mcn::test::splitmix64;

// An exact accumulator of doubles.
class exact_sum {
 public:
  exact_sum() { mpfr_init2(v_, 4400); }
  ~exact_sum() { mpfr_clear(v_); }
  exact_sum(const exact_sum&) = delete;
  exact_sum& operator=(const exact_sum&) = delete;
  exact_sum& zero() {
    mpfr_set_zero(v_, 1);
    return *this;
  }
  exact_sum& add(double a) {
    EXPECT_EQ(mpfr_add_d(v_, v_, a, MPFR_RNDN), 0);
    return *this;
  }
  mpfr_srcptr get() const { return v_; }
  double rounded() const { return mpfr_get_d(v_, MPFR_RNDN); }

 private:
  mpfr_t v_;
};

// log2 |a - b| / |a|.
double log2_relative(const exact_sum& a, const exact_sum& b) {
  mpfr_t r;
  mpfr_init2(r, 4400);
  mpfr_sub(r, a.get(), b.get(), MPFR_RNDN);
  double out = -INFINITY;
  if (!mpfr_zero_p(r)) {
    mpfr_div(r, r, a.get(), MPFR_RNDN);
    mpfr_abs(r, r, MPFR_RNDN);
    mpfr_log2(r, r, MPFR_RNDN);
    out = mpfr_get_d(r, MPFR_RNDN);
  }
  mpfr_clear(r);
  return out;
}

double random_double(splitmix64& g, int lo_exp, int hi_exp) {
  const int e =
      lo_exp + static_cast<int>(g.next() % static_cast<std::uint64_t>(hi_exp - lo_exp + 1));
  const double m = 1.0 + static_cast<double>(g.next() >> 12) * 0x1p-52;
  return std::ldexp(g.next() & 1 ? -m : m, e);
}

double ulp(double a) { return std::ldexp(1.0, std::ilogb(a) - 52); }

// Adversarial terms for one expansion step: the products and coefficients of the steps of
// log1p_accurate and the final sum (shapes 0 and 1), or doubles from a narrow window of
// exponents with cancelling neighbours (shape 2).
template <int N>
void adversarial_terms(splitmix64& g, int shape, double (&b)[N]) {
  if (shape < 2) {
    const double z = random_double(g, -60, -8);
    const double vh = random_double(g, -3, 0);
    const double vm = vh * 0x1p-53 * (static_cast<double>(g.next() >> 11) * 0x1p-53);
    const double vl = vm * 0x1p-53 * (static_cast<double>(g.next() >> 11) * 0x1p-53);
    const x::pair p0 = x::two_prod(z, vh), p1 = x::two_prod(z, vm), p2 = x::two_prod(z, vl);
    const double c = shape == 0 ? random_double(g, -3, 0) : -vh * z * (1 + 0x1p-40);
    const double terms[9] = {p2.lo, p2.hi, p1.lo,       p1.hi,       p0.lo,
                             p0.hi, c,     c * 0x1p-54, c * 0x1p-108};
    for (int i = 0; i < N; ++i) b[i] = terms[i];
  } else {
    const int top = static_cast<int>(g.next() % 40) - 20;
    for (int i = 0; i < N; ++i) {
      b[i] = random_double(g, top - 120, top);
      if (i > 0 && g.next() % 3 == 0) b[i] = -b[i - 1] + random_double(g, top - 160, top - 50);
    }
  }
}

template <int N>
double worst_truncation(int trials, std::uint64_t seed) {
  splitmix64 g{seed};
  exact_sum want, got;
  double worst = -INFINITY;
  for (int i = 0; i < trials; ++i) {
    double b[N];
    adversarial_terms(g, i % 3, b);
    want.zero();
    for (const double v : b) want.add(v);
    if (mpfr_zero_p(want.get())) continue;
    const d::log_triple r = x::compressed(b);
    got.zero().add(r.h).add(r.m).add(r.l);
    worst = std::max(worst, log2_relative(want, got));
    // The triple is non-overlapping, as round_triple and the stage's contract want.
    EXPECT_TRUE(r.m == 0 || std::fabs(r.m) <= ulp(r.h)) << std::hexfloat << r.h << " " << r.m;
    EXPECT_TRUE(r.l == 0 || std::fabs(r.l) <= ulp(r.m)) << std::hexfloat << r.m << " " << r.l;
  }
  return worst;
}

TEST(LogAccurateLemmas, TruncationOfACompressedExpansion) {
  const double bound = std::log2(d::LOG_EXPANSION_TRUNCATION);
  const double w7 = worst_truncation<7>(150000, 41);
  const double w9 = worst_truncation<9>(150000, 42);
  std::printf("worst truncation: 2^%.2f (7 terms), 2^%.2f (9 terms); bound 2^%.0f\n", w7, w9,
              bound);
  EXPECT_LT(w7, bound);
  EXPECT_LT(w9, bound);
}

// p = RN(a b) is exact when the fused residual is zero; Dekker's e is the exact residual
// when it equals the fused one (the residual of a rounded product is a double).
TEST(LogAccurateLemmas, ExactProducts) {
  splitmix64 g{43};
  for (int i = 0; i < 1000000; ++i) {
    // z as the accurate stage sees it, and the operands it multiplies: coefficients,
    // components of the running triple, k.
    const double a = random_double(g, -80, -7);
    const double b = i % 4 == 0 ? std::ldexp(-1.0 + 0x1p-53 * (i % 7), -(i % 3))
                                : random_double(g, i % 2 ? -300 : -3, 1);
    const x::pair p = x::two_prod(a, b);
    ASSERT_EQ(p.lo, std::fma(a, b, -p.hi)) << std::hexfloat << a << " * " << b;
  }
  // Every k of a positive double with the parts of ln 2, and k*LN2_HI + t_hi in every row.
  for (int k = -1074; k <= 1024; ++k) {
    const double kd = k;
    ASSERT_EQ(std::fma(kd, t::LN2_MID, -(kd * t::LN2_MID)), 0.0) << k;
    ASSERT_EQ(std::fma(kd, t::LN2_HI, -(kd * t::LN2_HI)), 0.0) << k;
    const x::pair lo = x::two_prod(kd, t::LN2_LO);
    ASSERT_EQ(lo.lo, std::fma(kd, t::LN2_LO, -lo.hi)) << k;
    for (const auto& row : t::ROWS) {
      const x::pair s = x::two_sum(kd * t::LN2_HI, row.t_hi);
      ASSERT_EQ(s.lo, 0.0) << k << " " << std::hexfloat << row.t_hi;
    }
  }
}

// round_triple(h, m, l) is RN(h + m + l) for non-overlapping triples, at and around the
// midpoints of h's neighbours: m half an ulp of h, just above or below it, l nudging it
// either way by amounts from 2^-200 ulp up, or nothing.
TEST(LogAccurateLemmas, FinalRoundingOfTheTriple) {
  splitmix64 g{44};
  exact_sum s;
  for (int i = 0; i < 1000000; ++i) {
    const double h = random_double(g, -30, 10);
    const double half = 0.5 * ulp(h);
    double m;
    switch (i % 4) {
      case 0:
        m = g.next() & 1 ? half : -half;
        break;
      case 1:
        m = (g.next() & 1 ? half : -half) * (1 - 0x1p-52 * static_cast<double>(g.next() % 4));
        break;
      case 2:
        m = std::ldexp(static_cast<double>(static_cast<std::int64_t>(g.next() >> 10)), -54) *
            ulp(h) * 0x1p-0;
        break;
      default:
        m = 0;
        break;
    }
    if (std::fabs(m) > ulp(h)) m = std::copysign(ulp(h), m);
    double l = 0;
    if (m != 0 && g.next() % 4 != 0)
      l = (g.next() & 1 ? 1 : -1) * std::ldexp(ulp(m), -static_cast<int>(g.next() % 200));
    const double got = x::round_triple({h, m, l});
    const double want = s.zero().add(h).add(m).add(l).rounded();
    ASSERT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << std::hexfloat << h << " + " << m << " + " << l;
  }
}

}  // namespace
