// SPDX-License-Identifier: MIT
// Searches arguments whose logarithm lies extremely close to a rounding midpoint, and
// prints the closest ones as rows for hard_cases.hpp:
//
//   log_hard_search [per_family]
//
// Two families are productive. Near 1, x = 1 + t with t = n * 2^-52 (or 1 - n * 2^-53):
// log x = t - t^2/2 + t^3/3 - ..., and when t^2/2 ends exactly half an ulp past the grid
// of t, the distance to the midpoint is only the t^3 term. Near powers of two,
// x = 2^e (1 +- n 2^-52): the exponent sweeps k*ln2 through many ulp phases.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/mpfr_reference.hpp"
#include "tests/numeric/log_arguments.hpp"

namespace {

struct candidate {
  std::uint64_t x;
  double distance;  // log2 of ulps to the midpoint
};

void consider(std::vector<candidate>& out, double x) {
  out.push_back({std::bit_cast<std::uint64_t>(x), mcn::test::log2_midpoint_distance(x)});
}

}  // namespace

int main(int argc, char** argv) {
  const long per_family = argc > 1 ? std::atol(argv[1]) : 200000;
  std::vector<candidate> near_one, near_pow2;
  // Near 1: small multiples of the spacing on both sides, plus multiples of 2^a, whose
  // squares land on half ulps.
  for (long n = 1; n <= per_family / 4; ++n) {
    const auto u = static_cast<std::uint64_t>(n);
    consider(near_one, std::bit_cast<double>(mcn::test::ONE_BITS + u));
    consider(near_one, std::bit_cast<double>(mcn::test::ONE_BITS - u));
  }
  for (int a = 1; a <= 20; ++a)
    for (long odd = 1; odd < per_family / 80; odd += 2) {
      const auto u = static_cast<std::uint64_t>(odd) << a;
      if (u >= (std::uint64_t{1} << 51)) break;
      consider(near_one, std::bit_cast<double>(mcn::test::ONE_BITS + u));
      consider(near_one, std::bit_cast<double>(mcn::test::ONE_BITS - u));
    }
  // Near powers of two, every exponent field, subnormals included.
  const long per_exponent = std::max(1L, per_family / (2 * 2046));
  // Exponent fields 1022 and 1023 are the neighbourhood of 1, searched above.
  for (std::uint64_t field = 1; field < 2047; ++field)
    if (field != 1022 && field != 1023)
      for (long n = 1; n <= per_exponent; ++n) {
        const std::uint64_t p = field << 52;
        const auto u = static_cast<std::uint64_t>(n);
        consider(near_pow2, std::bit_cast<double>(p + u));
        consider(near_pow2, std::bit_cast<double>(p - u));
      }
  for (auto* family : {&near_one, &near_pow2}) {
    std::sort(family->begin(), family->end(), [](const candidate& a, const candidate& b) {
      return a.distance < b.distance || (a.distance == b.distance && a.x < b.x);
    });
    family->erase(std::unique(family->begin(), family->end(),
                              [](const candidate& a, const candidate& b) { return a.x == b.x; }),
                  family->end());
    const char* why = family == &near_one ? "near 1" : "near a power of two";
    for (std::size_t i = 0; i < 20 && i < family->size(); ++i) {
      const candidate& c = (*family)[i];
      const double x = std::bit_cast<double>(c.x);
      const double y = mcn::test::mpfr_log_rn(x);
      std::printf("    {0x%016" PRIX64 ", 0x%016" PRIX64 ", %.1f},  // %s: %a\n", c.x,
                  std::bit_cast<std::uint64_t>(y), c.distance, why, x);
    }
  }
  return 0;
}
