// SPDX-License-Identifier: MIT
// Randomised cross-check of power's general path against MPFR.
//
// The general path is not correctly rounded: the exponential step multiplies by ln 2 unsplit
// and drops the correction for the rounding of g. Measured over 10^6 inputs in each region
// below (MCN_MPFR_SAMPLES=1000000 MCN_MPFR_REPORT=1), the largest error is 1.183 ulp (normal
// x and result), 1.14-1.18 ulp elsewhere and 0.84 ulp for subnormal results. The bound sits
// a little above that, so a transcribed constant or a swapped operation, which costs far
// more on some inputs, is caught; the regular run checks 60000 inputs per region.
#include <gtest/gtest.h>

#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "numeric/power.hpp"
#include "support/mpfr_reference.hpp"
#include "support/random.hpp"

namespace mcn::numeric {
namespace {

// In ulp of the exact result; measured maximum 1.183.
constexpr double MAX_ULP_BOUND = 1.25;

long samples_per_region() {
  const char* env = std::getenv("MCN_MPFR_SAMPLES");
  return env != nullptr ? std::strtol(env, nullptr, 10) : 60000;
}

bool is_whole(double y) { return std::nearbyint(y) == y; }

struct region {
  const char* name;
  double log2_x_min, log2_x_max;  // x = 2^u·(1 + fraction), u uniform in this range
  double z_min, z_max;            // target y·log2(x), so results land in range
};

// Normal results everywhere, near 1, the extremes of x, subnormal results, and x close to
// 1 with large y (a long product step).
constexpr region regions[] = {
    {"normal x, normal result", -1021.0, 1023.0, -1021.0, 1023.0},
    {"x near 1", -1.0, 1.0, -40.0, 40.0},
    {"subnormal x", -1074.0, -1023.0, -1021.0, 1023.0},
    {"subnormal result", -1021.0, 1023.0, -1074.0, -1022.0},
    {"near the overflow edge", -1021.0, 1023.0, 1020.0, 1024.0},
};

double random_x(test::splitmix64& gen, const region& r) {
  const double u = gen.uniform(r.log2_x_min, r.log2_x_max);
  // ldexp of a random significand: covers every binade, subnormals included.
  const double significand = 1.0 + gen.unit();
  return std::ldexp(significand, static_cast<int>(std::floor(u)));
}

TEST(PowerMpfr, GeneralPathErrorIsBounded) {
  test::splitmix64 gen{0x6D636E'706F77};  // fixed: failures reproduce
  test::ulp_meter meter;
  const long n = samples_per_region();
  const bool report = std::getenv("MCN_MPFR_REPORT") != nullptr;
  for (const auto& r : regions) {
    SCOPED_TRACE(r.name);
    double worst = 0.0, worst_x = 0.0, worst_y = 0.0;
    long checked = 0;
    while (checked < n) {
      const double x = random_x(gen, r);
      const double lx = std::log2(x);
      if (x <= 0.0 || x == 1.0 || lx == 0.0) continue;
      const double y = gen.uniform(r.z_min, r.z_max) / lx;
      // Only the general path: not whole, not 0.5, within the 31-bit range.
      if (!std::isfinite(y) || is_whole(y) || y == 0.5 || std::fabs(y) >= 2147483647.0) continue;
      const double got = power(x, y);
      if (std::isnan(got) || std::isinf(got)) continue;  // the marker and +0 edges are tabled
      const double e = meter.exact_pow(x, y).error(got);
      if (e > worst) {
        worst = e;
        worst_x = x;
        worst_y = y;
      }
      ++checked;
    }
    if (report)
      std::printf("%-26s max %.4f ulp at x=0x%016" PRIx64 " y=0x%016" PRIx64 " (%ld inputs)\n",
                  r.name, worst, std::bit_cast<std::uint64_t>(worst_x),
                  std::bit_cast<std::uint64_t>(worst_y), checked);
    EXPECT_LE(worst, MAX_ULP_BOUND) << "x=" << worst_x << " y=" << worst_y;
  }
}

}  // namespace
}  // namespace mcn::numeric
