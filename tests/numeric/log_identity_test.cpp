// SPDX-License-Identifier: MIT
// The same bits on every build: a deterministic set of log and power arguments (every
// power path) folded into one 64-bit digest, compared with the digest the native build
// gave. The test runs natively and under Wine, so both builds must agree to the last bit,
// raised exception codes included.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>

#include "numeric/landmark_bits.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/power.hpp"
#include "support/raise_capture.hpp"
#include "tests/numeric/log_arguments.hpp"

namespace {

using mcn::numeric::INDEFINITE_BITS;
using mcn::numeric::NEG_INF_BITS;
using mcn::numeric::POS_INF_BITS;
using mcn::numeric::QUIET_NAN_BITS;
using mcn::numeric::SIGNALING_NAN_BITS;

// Changes whenever any result or raised code changes; update it only for a deliberate
// change of results, after checking the new results against MPFR.
constexpr std::uint64_t EXPECTED_DIGEST = 0x46E2'1068'DB7B'FA00;

using generator = mcn::test::splitmix64;

struct digest {
  std::uint64_t h = 0xCBF2'9CE4'8422'2325;
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 0x0000'0100'0000'01B3;
    }
  }
  void add(double d) { add(std::bit_cast<std::uint64_t>(d)); }
};

inline constexpr std::uint64_t FRACTION = 0x000F'FFFF'FFFF'FFFF;

// One (x, y) pair for power; the kind selects the path.
struct pair_xy {
  double x, y;
};
pair_xy power_argument(generator& g, int kind) {
  switch (kind) {
    case 0:  // zero base, either sign, any exponent
      return {(g.next() & 1) ? 0.0 : -0.0, g.uniform(-1e3, 1e3)};
    case 1: {  // whole-number exponent, small, repeated squaring
      const double y = static_cast<double>(static_cast<std::int64_t>(g.next() % 129) - 64);
      return {g.uniform(-4.0, 4.0), y};
    }
    case 2: {  // whole-number exponent up to the int32 limit
      const double y =
          static_cast<double>(static_cast<std::int64_t>(g.next() % 4294967295ULL) - 2147483647);
      return {g.uniform(0.999999, 1.000001), y};
    }
    case 3: {  // |y| beyond the int32 range: log and exp_guarded, overflow raised
      const double y = g.uniform(2147483648.0, 1e12) * ((g.next() & 1) ? 1.0 : -1.0);
      return {g.uniform(0.99999999, 1.00000001), y};
    }
    case 4:  // large-exponent path with larger bases: overflow and underflow
      return {g.uniform(0.5, 2.0), g.uniform(-1e10, 1e10) * 1e3};
    case 5:  // negative base, exponent not a whole number: domain error raised
      return {g.uniform(-10.0, -0.0), g.uniform(-10.0, 10.0) + 0.25};
    case 6: {  // general path over wide ranges, overflow gives marker_nan
      const double x = std::bit_cast<double>((g.next() % 2046 + 1) << 52 | (g.next() & FRACTION));
      return {x, g.uniform(-2.0, 2.0)};
    }
    case 7:  // general path, moderate values
      return {g.uniform(0.0, 100.0), g.uniform(-30.0, 30.0)};
    default: {  // infinities and NaNs
      constexpr std::uint64_t specials[] = {
          POS_INF_BITS,       NEG_INF_BITS,          QUIET_NAN_BITS,        INDEFINITE_BITS,
          SIGNALING_NAN_BITS, 0x3FF0'0000'0000'0000, 0xBFF0'0000'0000'0000, 0x3FE0'0000'0000'0000};
      return {std::bit_cast<double>(specials[g.next() % 8]),
              std::bit_cast<double>(specials[g.next() % 8])};
    }
  }
}

std::uint64_t compute_digest(std::uint64_t* raise_count) {
  digest d;
  generator g{2026};
  for (int i = 0; i < 150000; ++i)
    d.add(mcn::numeric::detail::log_positive(mcn::test::mixed_argument(g)));
  mcn::test::raise_capture capture;
  std::uint64_t raises = 0;
  for (int i = 0; i < 180000; ++i) {
    const pair_xy a = power_argument(g, i % 9);
    d.add(mcn::numeric::power(a.x, a.y));
    for (std::uint32_t code : capture.codes()) {
      d.add(std::uint64_t{code});
      ++raises;
    }
    capture.clear();
  }
  *raise_count = raises;
  return d.h;
}

TEST(LogPowerIdentity, SameDigestOnEveryBuild) {
  std::uint64_t raises = 0;
  const std::uint64_t got = compute_digest(&raises);
  std::printf("digest 0x%016llx, %llu exceptions raised\n", static_cast<unsigned long long>(got),
              static_cast<unsigned long long>(raises));
  EXPECT_GT(raises, 0u);  // the raising paths were reached
  EXPECT_EQ(got, EXPECTED_DIGEST);
}

}  // namespace
