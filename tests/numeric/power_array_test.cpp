// SPDX-License-Identifier: MIT
// power_array and each of its variants against a loop over the scalar power: the same bits
// for every pair and the same raised codes in the same order.
#include "numeric/power_array.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "numeric/landmark_bits.hpp"
#include "numeric/power.hpp"
#include "platform/raise.hpp"
#include "support/array_variants.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "support/random.hpp"

namespace mcn::numeric {
namespace {

using test::as_double;
using test::bits_of;

using array_fn = void (*)(const double*, const double*, double*, std::size_t) noexcept;

using variant = test::array_variant<array_fn>;

// The widest group of lanes a variant computes at once: eight vectors of eight lanes.
constexpr std::size_t WIDEST_GROUP = 64;

// Arguments on every path and at its boundaries; the cross product of the two lists puts
// each x beside each y, and the offsets below put each pair into every lane position.
constexpr std::uint64_t edge_x[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,  // zero base, both signs
    0x0000'0000'0000'0001, 0x0000'0000'0000'0F00,  // subnormals: scaled by 2^53 first
    0x000F'FFFF'FFFF'FFFF, 0x0010'0000'0000'0000,  // largest subnormal, least normal
    0x3FE0'0000'0000'0000, 0x3FEF'FFFF'FFFF'FFFF,  // 0.5, just below 1
    0x3FF0'0000'0000'0000, 0x3FF0'0000'0000'0001,  // 1 (settled early), just above
    0x3FF3'988E'FFFF'FFFF, 0x3FF3'988F'0000'0000,  // either side of the k = 0 / 1 split
    0x3FFB'B679'FFFF'FFFF, 0x3FFB'B67A'0000'0000,  // either side of the wrap to k = 0, m + 1
    0x3FF8'0000'0000'0000, 0x4000'0000'0000'0000,  // 1.5, 2
    0x4008'0000'0000'0000, 0x4024'0000'0000'0000,  // 3, 10
    0x3FB9'9999'9999'999A, 0x01A5'6E1F'C2F8'F359,  // 0.1, 1e-300
    0x7E37'E43C'8800'759C, MAX_FINITE_BITS,        // 1e300, largest finite
    POS_INF_BITS,          NEG_INF_BITS,           // infinities
    0xC000'0000'0000'0000, 0xBFF0'0000'0000'0000,  // -2, -1: raise unless y is whole
    0xBFE0'0000'0000'0000, 0x8000'0000'0000'0001,  // -0.5, least negative subnormal
    QUIET_NAN_BITS,        SIGNALING_NAN_BITS,     // quiet and signalling NaN
    0xFFF8'0000'0000'1234, 0xFFF0'0000'0000'0002,  // negative NaNs with payloads
};
constexpr std::uint64_t edge_y[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,  // ±0: 1 for every x
    0x3FE0'0000'0000'0000, 0xBFE0'0000'0000'0000,  // 0.5 (the square root), -0.5
    0x3FE0'0000'0000'0001, 0x3FDF'FFFF'FFFF'FFFF,  // either side of 0.5
    0x3FF0'0000'0000'0000, 0xBFF0'0000'0000'0000,  // ±1
    0x4000'0000'0000'0000, 0x4008'0000'0000'0000,  // 2, 3
    0x4024'0000'0000'0000, 0x4050'0000'0000'0000,  // 10, 64
    0x408F'4000'0000'0000, 0xC08F'4000'0000'0000,  // ±1000: whole-number products overflow
    0x3FF8'0000'0000'0000, 0x4004'0000'0000'0000,  // 1.5, 2.5
    0xC004'0000'0000'0000, 0x3FD3'3333'3333'3333,  // -2.5, 0.3
    0x403E'8000'0000'0000, 0xC03E'8000'0000'0000,  // ±30.5
    0x408F'FC00'0000'0000, 0x4090'0200'0000'0000,  // 1023.5, 1024.5: general-path overflow
    0x408F'FFFF'FFFF'FFFF, 0xC090'CBFF'FFFF'FFFF,  // just inside 1024 and -1075
    0xC090'C600'0000'0000, 0xC090'CA00'0000'0000,  // -1073.5, -1074.5: subnormal results
    0xC090'CE00'0000'0000, 0xC079'0800'0000'0000,  // -1075.5: underflow; -400.5
    0x41DF'FFFF'FFA0'0000, 0x41DF'FFFF'FFC0'0000,  // 2147483646.5 general, 2147483647 whole
    0x41DF'FFFF'FFE0'0000, 0xC1DF'FFFF'FFC0'0000,  // 2147483647.5 large, -2147483647 whole
    0x41DF'FFFF'FFC0'0001, 0xC1DF'FFFF'FFC0'0001,  // the least |y| beyond the limit
    0x41DF'FFFF'FFBF'FFFF, 0xC1DF'FFFF'FFBF'FFFF,  // the greatest |y| within it, not whole
    0xC1E0'0000'0000'0000, 0x41E6'5A0B'C000'0000,  // -2^31 large, 3e9
    0xC1E6'5A0B'C000'0000, 0x4202'A05F'2000'0000,  // -3e9, 1e10
    POS_INF_BITS,          NEG_INF_BITS,           // ±infinity
    0x3BC7'9CA1'0C92'4223, 0xBBC7'9CA1'0C92'4223,  // ±1e-20: z far below 0.5
    0x408F'E400'0000'0000, 0xC08F'E400'0000'0000,  // ±1020.5, ±1021.5: either side of where
    0x408F'EC00'0000'0000, 0xC08F'EC00'0000'0000,  // the vector code leaves z to the scalar
    QUIET_NAN_BITS,        SIGNALING_NAN_BITS,     // quiet and signalling NaN
    0xFFF0'0000'0000'0003, 0x0000'0000'0000'0001,  // negative signalling NaN, 5e-324
};

struct outcome {
  std::vector<double> out;
  std::vector<std::uint32_t> raised;
};

outcome run_scalar(const std::vector<double>& x, const std::vector<double>& y) {
  test::raise_capture capture;
  outcome o{std::vector<double>(x.size()), {}};
  for (std::size_t i = 0; i < x.size(); ++i) o.out[i] = power(x[i], y[i]);
  o.raised = capture.codes();
  return o;
}

outcome run_array(array_fn f, const std::vector<double>& x, const std::vector<double>& y) {
  test::raise_capture capture;
  outcome o{std::vector<double>(x.size()), {}};
  f(x.data(), y.data(), o.out.data(), x.size());
  o.raised = capture.codes();
  return o;
}

// Compares every element by bits; stops after a few mismatches so a broken lane stays readable.
::testing::AssertionResult same_outcome(const std::vector<double>& x, const std::vector<double>& y,
                                        const outcome& want, const outcome& got) {
  int shown = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (std::size_t i = 0; i < x.size() && shown < 5; ++i) {
    if (bits_of(got.out[i]) == bits_of(want.out[i])) continue;
    if (shown++ == 0) result = ::testing::AssertionFailure();
    char line[160];
    std::snprintf(line, sizeof line,
                  "\n  [%zu] x 0x%016llx y 0x%016llx: got 0x%016llx want 0x%016llx", i,
                  static_cast<unsigned long long>(bits_of(x[i])),
                  static_cast<unsigned long long>(bits_of(y[i])),
                  static_cast<unsigned long long>(bits_of(got.out[i])),
                  static_cast<unsigned long long>(bits_of(want.out[i])));
    result << line;
  }
  if (got.raised != want.raised) {
    if (shown == 0) result = ::testing::AssertionFailure();
    result << "\n  raised " << got.raised.size() << " codes, want " << want.raised.size()
           << " (or a different order)";
  }
  return result;
}

class PowerArray : public ::testing::TestWithParam<variant> {
 protected:
  void SetUp() override {
    if (!GetParam().runs_here) GTEST_SKIP() << "the processor lacks " << GetParam().name;
  }
  outcome run(const std::vector<double>& x, const std::vector<double>& y) const {
    return run_array(GetParam().run, x, y);
  }
};

TEST_P(PowerArray, EdgeCrossProductInEveryLanePosition) {
  std::vector<double> x, y;
  for (std::uint64_t xb : edge_x)
    for (std::uint64_t yb : edge_y) {
      x.push_back(as_double(xb));
      y.push_back(as_double(yb));
    }
  // Each element's own result and raised codes, so that every suffix has its expectation.
  std::vector<double> want_out(x.size());
  std::vector<std::vector<std::uint32_t>> want_codes(x.size());
  {
    test::raise_capture capture;
    for (std::size_t i = 0; i < x.size(); ++i) {
      capture.clear();
      want_out[i] = power(x[i], y[i]);
      want_codes[i] = capture.codes();
    }
  }
  // Shifting the start moves every pair through each lane of every vector of the widest
  // group, and the shortened lengths leave tails of every size.
  for (std::size_t offset = 0; offset < WIDEST_GROUP; ++offset) {
    SCOPED_TRACE(offset);
    const auto from = static_cast<std::ptrdiff_t>(offset);
    const std::vector<double> xs(x.begin() + from, x.end()), ys(y.begin() + from, y.end());
    outcome want{std::vector<double>(want_out.begin() + from, want_out.end()), {}};
    for (std::size_t i = offset; i < x.size(); ++i)
      want.raised.insert(want.raised.end(), want_codes[i].begin(), want_codes[i].end());
    ASSERT_TRUE(same_outcome(xs, ys, want, run(xs, ys)));
  }
}

TEST_P(PowerArray, RaisesInElementOrderWithinOneVector) {
  // Four lanes: a served one between two raising ones of different codes, then the domain
  // error again. The order of the codes must be the element order.
  const std::vector<double> x{as_double(0x4000'0000'0000'0000), as_double(0xC000'0000'0000'0000),
                              as_double(0x4008'0000'0000'0000), as_double(0xC000'0000'0000'0000)};
  const std::vector<double> y{as_double(0x4202'A05F'2000'0000), as_double(0x3FE0'0000'0000'0000),
                              as_double(0x3FD3'3333'3333'3333), as_double(QUIET_NAN_BITS)};
  const outcome want = run_scalar(x, y);
  ASSERT_EQ(want.raised,
            (std::vector<std::uint32_t>{platform::EXC_FLT_OVERFLOW, platform::EXC_POWER_DOMAIN,
                                        platform::EXC_POWER_DOMAIN}));
  EXPECT_TRUE(same_outcome(x, y, want, run(x, y)));
}

using rng = test::splitmix64;

enum class spread {
  ordinary,
  any_positive,
  huge_products,
  near_safe_limit,
  whole_exponents,
  large_exponents,
  mixed_specials
};
constexpr spread spreads[] = {spread::ordinary,        spread::any_positive,
                              spread::huge_products,   spread::near_safe_limit,
                              spread::whole_exponents, spread::large_exponents,
                              spread::mixed_specials};
const char* name_of(spread s) {
  switch (s) {
    case spread::ordinary:
      return "ordinary";
    case spread::any_positive:
      return "any_positive";
    case spread::huge_products:
      return "huge_products";
    case spread::near_safe_limit:
      return "near_safe_limit";
    case spread::whole_exponents:
      return "whole_exponents";
    case spread::large_exponents:
      return "large_exponents";
    case spread::mixed_specials:
      return "mixed_specials";
  }
  return "?";
}

// A million pairs of a kind (fewer of the random patterns, half of which raise, since a
// raise under Wine is slow); seeded, so a failure repeats.
void fill(spread kind, std::uint64_t seed, std::vector<double>& x, std::vector<double>& y) {
  const std::size_t PAIRS = std::size_t{1} << (kind == spread::mixed_specials ? 16 : 20);
  constexpr std::uint64_t FINITE_POSITIVE = POS_INF_BITS;  // every pattern below +infinity
  rng g{seed};
  x.resize(PAIRS);
  y.resize(PAIRS);
  for (std::size_t i = 0; i < PAIRS; ++i) {
    switch (kind) {
      case spread::ordinary:  // the benchmark's general-path range
        x[i] = 0.1 + g.unit() * 9.9;
        y[i] = -30.0 + g.unit() * 60.0;
        break;
      case spread::any_positive:  // every positive finite x, subnormals included; |y| < 8
        x[i] = as_double(g.next() % FINITE_POSITIVE);
        y[i] = (g.unit() - 0.5) * 16.0;
        break;
      case spread::huge_products:  // z near the overflow, underflow and subnormal limits
        x[i] = 0.5 + g.unit() * 3.5;
        y[i] = (g.unit() < 0.5 ? 1.0 : -1.0) * (800.0 + g.unit() * 7000.0);
        break;
      case spread::near_safe_limit:  // |z| about 1021, where lanes pass to the scalar routine
        x[i] = 1.5 + g.unit() * 2.5;
        y[i] = (g.unit() < 0.5 ? 1.0 : -1.0) * (1019.0 + g.unit() * 4.0) / std::log2(x[i]);
        break;
      case spread::whole_exponents: {  // whole y of every length up to 2^31 - 1, any x
        const std::uint64_t r = g.next();
        x[i] = (r & 1) != 0 ? as_double(g.next()) : 1.0 + (g.unit() - 0.5) * 0x1p-20;
        const auto magnitude = static_cast<double>(g.next() >> (33 + (r >> 1) % 31));
        y[i] = (r & 0x100) != 0 ? -magnitude : magnitude;
        break;
      }
      case spread::large_exponents: {  // |y| beyond 2^31, log(x)·y within ±750, some x = 1
        const double magnitude = 0x1p31 + g.unit() * 1e10;
        y[i] = g.coin() ? -magnitude : magnitude;
        x[i] = (g.next() & 63) == 0 ? 1.0 : std::exp((g.unit() - 0.5) * 1500.0 / y[i]);
        break;
      }
      case spread::mixed_specials: {  // random bit patterns, all signs, NaNs and wholes
        x[i] = as_double(g.next());
        const std::uint64_t r = g.next();
        y[i] = (r & 3) == 0 ? static_cast<double>(static_cast<std::int32_t>(r >> 40) % 64)
                            : as_double(g.next() >> (r % 3));
        break;
      }
    }
  }
}

// A few million random pairs per variant, every spread in each.
TEST_P(PowerArray, MatchesScalarOnRandomPairs) {
  for (spread kind : spreads) {
    SCOPED_TRACE(name_of(kind));
    std::vector<double> x, y;
    fill(kind, 0x9E37'79B9'7F4A'7C15 + static_cast<std::uint64_t>(kind), x, y);
    EXPECT_TRUE(same_outcome(x, y, run_scalar(x, y), run(x, y)));
  }
}

TEST_P(PowerArray, OutputMayBeAnInput) {
  std::vector<double> x, y;
  fill(spread::any_positive, 7, x, y);
  x.resize(1001);
  y.resize(1001);
  const outcome want = run_scalar(x, y);
  std::vector<double> in_place = x;
  GetParam().run(in_place.data(), y.data(), in_place.data(), in_place.size());
  EXPECT_TRUE(same_outcome(x, y, want, outcome{in_place, want.raised}));
  in_place = y;
  GetParam().run(x.data(), in_place.data(), in_place.data(), in_place.size());
  EXPECT_TRUE(same_outcome(x, y, want, outcome{in_place, want.raised}));
}

INSTANTIATE_TEST_SUITE_P(Variants, PowerArray,
                         ::testing::ValuesIn(test::dispatched_first("dispatched", power_array,
                                                                    test::power_array_variants())),
                         [](const ::testing::TestParamInfo<variant>& param) {
                           return std::string(param.param.name);
                         });

TEST(PowerArrayDispatch, ManyThreadsOnTheFirstCall) {
  // Each test case runs in a process of its own natively, so this is the first call there.
  std::vector<double> x, y;
  fill(spread::ordinary, 11, x, y);
  x.resize(4096);
  y.resize(4096);
  const outcome want = run_scalar(x, y);
  constexpr std::size_t THREADS = 8;
  std::vector<std::vector<double>> outs(THREADS, std::vector<double>(x.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] { power_array(x.data(), y.data(), outs[t].data(), x.size()); });
  for (auto& t : threads) t.join();
  for (const auto& o : outs) EXPECT_TRUE(same_outcome(x, y, want, outcome{o, want.raised}));
}

}  // namespace
}  // namespace mcn::numeric
