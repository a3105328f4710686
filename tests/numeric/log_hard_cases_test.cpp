// SPDX-License-Identifier: MIT
// The published hard-to-round arguments of the logarithm on every variant this processor
// runs, scalar and array: each gives the correctly rounded bits, which the MPFR test
// establishes as a digest (log_mpfr_test), here on any platform, under Wine too.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>

#include "tests/numeric/log_every_variant.hpp"
#include "tests/numeric/log_published_hard_cases.hpp"

namespace {

TEST(LogPublishedHardCases, EveryVariantRoundsEachCorrectly) {
  const std::vector<double>& x = mcn::test::published_hard_cases();
  ASSERT_EQ(x.size(), 33739u);
  const auto runs = mcn::test::every_log_variant(x);
  for (const auto& run : runs) {
    EXPECT_EQ(mcn::test::results_digest(run.out), mcn::test::PUBLISHED_HARD_CASES_DIGEST)
        << run.name;
    // Name the arguments where a variant parts from the first one.
    int shown = 0;
    for (std::size_t i = 0; i < x.size() && shown < 5; ++i) {
      const auto a = std::bit_cast<std::uint64_t>(run.out[i]);
      const auto b = std::bit_cast<std::uint64_t>(runs[0].out[i]);
      if (a != b) {
        ++shown;
        ADD_FAILURE() << run.name << " and " << runs[0].name << " differ at " << std::hexfloat
                      << x[i] << ": " << std::hex << a << " and " << b;
      }
    }
  }
}

}  // namespace
