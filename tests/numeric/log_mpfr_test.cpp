// The logarithm core against MPFR: correctly rounded results for a few hundred thousand
// arguments over every binade, the subnormals and the neighbourhood of 1, the hard cases,
// and the accuracy of the accurate evaluation on its own.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numeric/log_core.hpp"
#include "numeric/log_table.hpp"
#include "support/mpfr_reference.hpp"
#include "tests/numeric/hard_cases.hpp"
#include "tests/numeric/log_arguments.hpp"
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

TEST(LogMpfr, HardCasesMatchMpfr) {
  // The committed table against MPFR itself, so a wrong row cannot hide a wrong result.
  for (const auto& c : mcn::test::log_hard_cases) {
    const double x = std::bit_cast<double>(c.x);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(mcn::test::mpfr_log_rn(x)), c.log_x) << std::hex << c.x;
    EXPECT_LT(mcn::test::log2_midpoint_distance(x), -15.0) << std::hex << c.x;
  }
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
