// SPDX-License-Identifier: MIT
// log_array and each of its variants against a loop over the scalar log: the same bits for
// every element and the same raised codes in the same order.
#include "numeric/log_array.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <thread>
#include <vector>

#include "numeric/log.hpp"
#include "platform/raise.hpp"
#include "support/array_variants.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "support/random.hpp"
#include "tests/numeric/hard_cases.hpp"
#include "tests/numeric/log_arguments.hpp"

namespace mcn::numeric {
namespace {

using test::as_double;
using test::bits_of;

using array_fn = void (*)(const double*, double*, std::size_t) noexcept;

const std::vector<test::array_variant<array_fn>> variants =
    test::dispatched_first("log_array", log_array, test::log_array_variants());

// Every kind of argument the kernels hand to the scalar log, and the seams of the
// reduction; the offsets below move each one through every lane of an eight-lane vector.
constexpr std::uint64_t edge_x[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,  // ±0: pole, reported
    0xBFF0'0000'0000'0000, 0xFFF0'0000'0000'0000,  // -1, -infinity: domain, reported
    0x8000'0000'0000'0001, 0xFFEF'FFFF'FFFF'FFFF,  // least and largest negative
    0x0000'0000'0000'0001, 0x000F'FFFF'FFFF'FFFF,  // least and largest subnormal
    0x0010'0000'0000'0000, 0x7FEF'FFFF'FFFF'FFFF,  // least normal, largest finite
    0x7FF0'0000'0000'0000, 0x7FF8'0000'0000'0000,  // +infinity, quiet NaN
    0x7FF0'0000'0000'0001, 0xFFF0'0000'0000'0003,  // signalling NaNs: quieted
    0xFFF8'0000'0000'1234, 0x3FF0'0000'0000'0000,  // negative NaN with payload, 1: +0
    0x3FF0'0000'0000'0001, 0x3FEF'FFFF'FFFF'FFFF,  // either side of 1
    0x3FE6'A7FF'FFFF'FFFF, 0x3FE6'A800'0000'0000,  // either side of the reduction offset
    0x3FF6'A7FF'FFFF'FFFF, 0x3FF6'A800'0000'0000,  // k = 0 / k = 1
    0x3FF0'07FF'FFFF'FFFF, 0x3FF0'0800'0000'0000,  // the bucket of 1.0 and the next
    0x4000'0000'0000'0000, 0x4005'BF0A'8B14'5769,  // 2, RN(e)
};

struct outcome {
  std::vector<double> out;
  std::vector<std::uint32_t> raised;
};

outcome run_scalar(const std::vector<double>& x) {
  test::raise_capture capture;
  outcome o{std::vector<double>(x.size()), {}};
  for (std::size_t i = 0; i < x.size(); ++i) o.out[i] = log(x[i]);
  o.raised = capture.codes();
  return o;
}

outcome run_array(array_fn f, const std::vector<double>& x) {
  test::raise_capture capture;
  outcome o{std::vector<double>(x.size()), {}};
  f(x.data(), o.out.data(), x.size());
  o.raised = capture.codes();
  return o;
}

// Compares every element by bits; stops after a few mismatches so a broken lane stays readable.
::testing::AssertionResult same_outcome(const std::vector<double>& x, const outcome& want,
                                        const outcome& got) {
  int shown = 0;
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  for (std::size_t i = 0; i < x.size() && shown < 5; ++i) {
    if (bits_of(got.out[i]) == bits_of(want.out[i])) continue;
    if (shown++ == 0) result = ::testing::AssertionFailure();
    char line[128];
    std::snprintf(line, sizeof line, "\n  [%zu] x 0x%016llx: got 0x%016llx want 0x%016llx", i,
                  static_cast<unsigned long long>(bits_of(x[i])),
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

void expect_every_variant_matches(const std::vector<double>& x) {
  const outcome want = run_scalar(x);
  for (const auto& v : variants) {
    if (!v.runs_here) continue;
    SCOPED_TRACE(v.name);
    EXPECT_TRUE(same_outcome(x, want, run_array(v.run, x)));
  }
}

TEST(LogArray, EdgesAndHardCasesInEveryLanePosition) {
  std::vector<double> x;
  for (std::uint64_t b : edge_x) x.push_back(as_double(b));
  for (const auto& c : test::log_hard_cases) x.push_back(as_double(c.x));
  // Shifting the start moves every argument through each lane, and the shortened lengths
  // leave tails of every size for the remainder loop.
  for (std::size_t offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    expect_every_variant_matches(
        std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(offset), x.end()));
  }
}

TEST(LogArray, ReportsInElementOrderWithinOneVector) {
  // Reported arguments of two codes around served ones, all in one vector.
  const std::vector<double> x{2.0, -1.0, 3.0, 0.0, -0.0, 5.0, -2.0, 7.0};
  const outcome want = run_scalar(x);
  ASSERT_EQ(want.raised, (std::vector<std::uint32_t>{
                             platform::EXC_FLT_UNDERFLOW, platform::EXC_FLT_DIVIDE_BY_ZERO,
                             platform::EXC_FLT_DIVIDE_BY_ZERO, platform::EXC_FLT_UNDERFLOW}));
  expect_every_variant_matches(x);
}

enum class spread { wide, unit, near_one, subnormal, mixed };

// 2^18 arguments of a kind; seeded, so a failure repeats.
std::vector<double> fill(spread kind) {
  constexpr std::size_t COUNT = std::size_t{1} << 18;
  test::splitmix64 g{0x1057'0000 + static_cast<std::uint64_t>(kind)};
  std::vector<double> x(COUNT);
  for (double& v : x) {
    switch (kind) {
      case spread::wide:  // every normal binade
        v = as_double(static_cast<std::uint64_t>(g.between(1, 2046)) << 52 |
                      (g.next() & test::FRACTION_MASK));
        break;
      case spread::unit:
        v = g.uniform(0.5, 4.0);
        break;
      case spread::near_one:
        v = g.uniform(1.0 - 0x1p-6, 1.0 + 0x1p-6);
        break;
      case spread::subnormal:
        v = as_double((g.next() & test::FRACTION_MASK) | 1);
        break;
      case spread::mixed:  // any pattern now and then, near 1 and near powers of two
        v = g.next() % 16 == 0 ? as_double(g.next()) : test::mixed_argument(g);
        break;
    }
  }
  return x;
}

class LogArrayRandom : public ::testing::TestWithParam<spread> {};

TEST_P(LogArrayRandom, MatchesScalarBitForBit) { expect_every_variant_matches(fill(GetParam())); }

INSTANTIATE_TEST_SUITE_P(Spreads, LogArrayRandom,
                         ::testing::Values(spread::wide, spread::unit, spread::near_one,
                                           spread::subnormal, spread::mixed));

TEST(LogArray, OutputMayBeTheInput) {
  std::vector<double> x = fill(spread::mixed);
  x.resize(1001);
  const outcome want = run_scalar(x);
  for (const auto& v : variants) {
    if (!v.runs_here) continue;
    SCOPED_TRACE(v.name);
    std::vector<double> in_place = x;
    test::raise_capture capture;
    v.run(in_place.data(), in_place.data(), in_place.size());
    EXPECT_TRUE(same_outcome(x, want, outcome{in_place, capture.codes()}));
  }
}

TEST(LogArray, ManyThreadsOnTheFirstCall) {
  // Each test case runs in a process of its own natively, so this is the first call there.
  std::vector<double> x = fill(spread::unit);
  x.resize(4096);
  const outcome want = run_scalar(x);
  constexpr std::size_t THREADS = 8;
  std::vector<std::vector<double>> outs(THREADS, std::vector<double>(x.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < THREADS; ++t)
    threads.emplace_back([&, t] { log_array(x.data(), outs[t].data(), x.size()); });
  for (auto& t : threads) t.join();
  for (const auto& o : outs) EXPECT_TRUE(same_outcome(x, want, outcome{o, want.raised}));
}

}  // namespace
}  // namespace mcn::numeric
