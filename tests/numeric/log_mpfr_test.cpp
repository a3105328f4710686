// SPDX-License-Identifier: MIT
// log_positive, its variants and log_array against MPFR: correctly rounded results for a few
// hundred thousand arguments over every binade, the subnormals and the neighbourhood of 1, the hard
// cases, and the accuracy of the accurate evaluation on its own.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numeric/log_positive.hpp"
#include "numeric/log_table.hpp"
#include "support/mpfr_reference.hpp"
#include "tests/numeric/hard_cases.hpp"
#include "tests/numeric/log_arguments.hpp"
#include "tests/numeric/log_every_variant.hpp"
#include "tests/numeric/log_published_hard_cases.hpp"
#include "tests/numeric/log_variants.hpp"

namespace {

using mcn::test::splitmix64;

const std::vector<mcn::test::log_variant> variants = mcn::test::log_variants();

// Counts wrong roundings of every variant over the arguments gen() yields (the same ones for
// each variant) and prints the first few.
template <typename Gen>
int wrong_roundings(int count, Gen gen) {
  int wrong = 0;
  for (int i = 0; i < count; ++i) {
    const double x = gen(i);
    const double want = mcn::test::mpfr_log_rn(x);
    for (const auto& v : variants) {
      const double got = v.log(x);
      if (std::bit_cast<std::uint64_t>(got) != std::bit_cast<std::uint64_t>(want) && ++wrong <= 5)
        std::printf("%s log(%a = 0x%016" PRIX64 "): got 0x%016" PRIX64 ", want 0x%016" PRIX64 "\n",
                    v.name, x, std::bit_cast<std::uint64_t>(x), std::bit_cast<std::uint64_t>(got),
                    std::bit_cast<std::uint64_t>(want));
    }
  }
  return wrong;
}

double random_fraction(splitmix64& g, std::uint64_t field) {
  return std::bit_cast<double>(field << 52 | (g.next() & mcn::test::FRACTION_MASK));
}

TEST(LogMpfr, EveryBinade) {
  // 60 random significands in each of the 2046 normal binades.
  splitmix64 g{11};
  EXPECT_EQ(wrong_roundings(
                2046 * 60,
                [&](int i) { return random_fraction(g, static_cast<std::uint64_t>(i / 60 + 1)); }),
            0);
}

TEST(LogMpfr, Subnormals) {
  // Random subnormals, and each leading-bit position (2^-1074 .. 2^-1023).
  splitmix64 g{12};
  EXPECT_EQ(wrong_roundings(40000,
                            [&](int i) {
                              const std::uint64_t f = g.next() & mcn::test::FRACTION_MASK;
                              return std::bit_cast<double>(i % 2 ? (f >> (i % 52)) | 1 : f | 1);
                            }),
            0);
}

TEST(LogMpfr, NearOne) {
  // 1 +- d with d from 2^-53 to 2^-2 in every binade: the results where nothing but the
  // polynomial carries the accuracy.
  splitmix64 g{13};
  EXPECT_EQ(wrong_roundings(100000,
                            [&](int i) {
                              const unsigned width = static_cast<unsigned>(i % 51);
                              const std::uint64_t d =
                                  (g.next() & ((std::uint64_t{1} << width) - 1)) | 1;
                              return std::bit_cast<double>(i % 2 ? mcn::test::ONE_BITS + d
                                                                 : mcn::test::ONE_BITS - d);
                            }),
            0);
}

TEST(LogMpfr, BucketEdges) {
  // Both sides of every bucket boundary of the reduction, where |z| is largest and the
  // exactness of z is tightest: the fast table's boundaries lie every 2^43 patterns from the
  // offset (the accurate table's every 2^44), 512 of them per binade of m. Each edge with
  // k = 0 and with two random exponents.
  namespace t = mcn::numeric::detail::log_table;
  constexpr std::uint64_t STEP = std::uint64_t{1} << t::FAST_INDEX_SHIFT;
  constexpr int EDGES = static_cast<int>(t::FAST_INDEX_MASK) + 1;
  constexpr std::uint64_t OFFSETS[] = {~std::uint64_t{1}, ~std::uint64_t{0}, 0, 1};  // -2 .. 1
  constexpr int PER_EDGE = 4 * 3;
  splitmix64 g{16};
  EXPECT_EQ(wrong_roundings(EDGES * PER_EDGE,
                            [&](int i) {
                              const auto edge = static_cast<std::uint64_t>(i / PER_EDGE);
                              const std::uint64_t x =
                                  t::REDUCTION_OFFSET_BITS + edge * STEP + OFFSETS[i % 4];
                              const std::uint64_t k =
                                  (i / 4) % 3 == 0 ? 0 : g.next() % 2001 - 1000;  // mod 2^64
                              return std::bit_cast<double>(x + (k << mcn::numeric::EXP_SHIFT));
                            }),
            0);
}

TEST(LogMpfr, MixedPatterns) {
  splitmix64 g{14};
  EXPECT_EQ(wrong_roundings(100000, [&](int) { return mcn::test::mixed_argument(g); }), 0);
}

// MPFR's correctly rounded log x, and for a NaN the NaN quieted.
double log_reference(double x) {
  if (std::isnan(x))
    return std::bit_cast<double>(std::bit_cast<std::uint64_t>(x) | 0x0008'0000'0000'0000);
  return mcn::test::mpfr_log_rn(x);
}

// Counts the wrong roundings of every variant, scalar and array, over the arguments x.
int wrong_roundings_everywhere(const std::vector<double>& x) {
  std::vector<double> want(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) want[i] = log_reference(x[i]);
  int wrong = 0;
  for (const auto& run : mcn::test::every_log_variant(x))
    for (std::size_t i = 0; i < x.size(); ++i)
      if (std::bit_cast<std::uint64_t>(run.out[i]) != std::bit_cast<std::uint64_t>(want[i]) &&
          ++wrong <= 5)
        std::printf("%s log(%a): got %a, want %a\n", run.name.c_str(), x[i], run.out[i], want[i]);
  return wrong;
}

TEST(LogMpfr, QuickStagesWhereTheirBoundIsTight) {
  // The buckets next to 1 (r = 1, z = x - 1) in their outer halves, |z| from 2^-11 to 2^-9:
  // there the quick
  // stages' error comes closest to their bounds, relative to |log x| ~ |z|, and a quick
  // stage tested with a tighter constant than its bound admits misrounds about one argument
  // in 40,000.
  splitmix64 g{17};
  std::vector<double> x;
  for (int i = 0; i < 300000; ++i) {
    const double u = 1.0 + static_cast<double>(g.next() >> 11) * 0x1p-53;  // [1, 2)
    x.push_back(1.0 + u * 0x1p-10);  // the bucket [1, 1 + 2^-9)
    x.push_back(1.0 - u * 0x1p-11);  // the bucket [1 - 2^-10, 1)
  }
  EXPECT_EQ(wrong_roundings_everywhere(x), 0);
}

TEST(LogMpfr, HardCasesMatchMpfr) {
  // The committed table against MPFR itself, so a wrong row cannot hide a wrong result.
  for (const auto& c : mcn::test::log_hard_cases) {
    const double x = std::bit_cast<double>(c.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(mcn::test::mpfr_log_rn(x)), c.log_x) << std::hex << c.x;
    EXPECT_LT(mcn::test::log2_midpoint_distance(x), -15.0) << std::hex << c.x;
  }
}

// The stage of each variant that decides x: the first whose rounding test passes (1 quick,
// 2 precise), else 3, the accurate evaluation.
template <const mcn::numeric::detail::log_stage& QUICK,
          const mcn::numeric::detail::log_stage& PRECISE>
int deciding_stage(mcn::numeric::detail::log_fast_sum<QUICK> quick,
                   mcn::numeric::detail::log_fast_sum<PRECISE> precise, bool fused) {
  const auto passes = [&](double yh, double yl, double test) {
    return (fused ? std::fma(yl, test, yh) : yh + yl * test) == yh;
  };
  if (passes(quick.yh, quick.yl, QUICK.test)) return 1;
  if (passes(precise.yh, precise.yl, PRECISE.test)) return 2;
  return 3;
}

TEST(LogMpfr, PublishedHardCases) {
  // Every published hard case correctly rounded by every variant, scalar and array; the
  // digest that log_hard_cases_test checks on every platform is that of these results.
  namespace d = mcn::numeric::detail;
  const std::vector<double>& x = mcn::test::published_hard_cases();
  std::vector<double> want(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) want[i] = log_reference(x[i]);
  EXPECT_EQ(mcn::test::results_digest(want), mcn::test::PUBLISHED_HARD_CASES_DIGEST)
      << "0x" << std::hex << mcn::test::results_digest(want);
  EXPECT_EQ(wrong_roundings_everywhere(x), 0);

  // How close to a midpoint they come, and which stage decides them in each variant.
  const bool fma = mcn::numeric::read_cpu_features().fma;
  int stages[2][4] = {};
  int near = 0, near_accurate = 0;  // closer than 2^-40 ulp; of those, left to the accurate
  double closest = 0;
  std::size_t closest_i = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    if (!(x[i] > 0 && x[i] < mcn::test::POSITIVE_INFINITY) || x[i] == 1.0) continue;
    const double distance = mcn::test::log2_midpoint_distance(x[i]);
    if (distance < closest) closest = distance, closest_i = i;
    const int portable =
        deciding_stage(d::log_portable_quick_sum(x[i]), d::log_portable_precise_sum(x[i]), false);
    const int fused =
        fma ? deciding_stage(d::log_fma_quick_sum(x[i]), d::log_fma_precise_sum(x[i]), true) : 3;
    ++stages[0][portable];
    ++stages[1][fused];
    near += distance < -40;
    near_accurate += distance < -40 && portable == 3 && fused == 3;
  }
  std::printf(
      "closest to a midpoint: log(%a), 2^%.2f ulp from it; %d closer than 2^-40 ulp, "
      "%d of them decided by the accurate stage\n",
      x[closest_i], closest, near, near_accurate);
  EXPECT_EQ(near, near_accurate);
  std::printf("decided by quick / precise / accurate: portable %d / %d / %d, fma %d / %d / %d\n",
              stages[0][1], stages[0][2], stages[0][3], stages[1][1], stages[1][2], stages[1][3]);
}

TEST(LogMpfr, AccurateEvaluationError) {
  // The accurate evaluation decides the rounding whenever the fast one cannot: its error
  // must stay below 2^-125 relative everywhere, near 1 and across the buckets included.
  splitmix64 g{15};
  double worst = -1000;
  std::uint64_t worst_x = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = mcn::test::mixed_argument(g);
    if (x == 1.0) continue;
    const auto t = mcn::numeric::detail::log_accurate(x);
    const double e = mcn::test::log2_relative_error(x, t.h, t.m, t.l);
    if (e > worst) {
      worst = e;
      worst_x = std::bit_cast<std::uint64_t>(x);
    }
  }
  EXPECT_LT(worst, -125.0) << "at 0x" << std::hex << worst_x;
}

}  // namespace
