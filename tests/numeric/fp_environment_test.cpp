// SPDX-License-Identifier: MIT
// Every routine under flush-to-zero, denormals-are-zero and each directed rounding gives what
// it gives in the default environment: the same bits, the same status flags, the same
// raises, and the caller's control bits back afterwards; a handler sees the caller's modes.
#include "numeric/fp_environment.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
#include "numeric/cpu_features.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "platform/raise.hpp"
#include "support/array_variants.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "support/random.hpp"
#include "tests/numeric/hard_cases.hpp"
#include "tests/numeric/log_variants.hpp"
#include "tools/host_memory.hpp"

namespace mcn::numeric {
namespace {

using namespace fpenv;
using test::as_double;

// The caller settings of this instruction set (CALLER_MODES) that the processor keeps:
// AArch64's alternate handling (AH, FIZ, NEP) exists only on some processors, and FPCR
// drops those bits elsewhere.
const std::vector<named_modes>& environments() {
  static const std::vector<named_modes> kept = [] {
    std::vector<named_modes> v;
    for (const named_modes& m : CALLER_MODES) {
      write_environment(CONTROL_DEFAULT | m.modes, 0);
      const bool keeps = read_control_bits() == (CONTROL_DEFAULT | m.modes);
      write_environment(CONTROL_DEFAULT, 0);
      if (keeps) v.push_back(m);
    }
    return v;
  }();
  return kept;
}

// The settings this processor drops are named as a skipped test, so that a run on a
// processor (or an emulator) without the alternate floating-point behaviours says what it
// could not check.
TEST(FpEnvironment, EveryCallerSettingIsKept) {
  std::string dropped;
  for (const named_modes& m : CALLER_MODES)
    if (std::none_of(environments().begin(), environments().end(),
                     [&](const named_modes& k) { return k.modes == m.modes; }))
      dropped += std::string(dropped.empty() ? "" : ", ") + m.name;
  if (!dropped.empty()) GTEST_SKIP() << "this processor does not keep " << dropped;
}

// What a call leaves behind: its result bits (all of them for an array), the status flags,
// the control bits, and what the handler saw of each raise.
struct outcome {
  std::vector<std::uint64_t> bits;
  std::uint32_t flags;
  std::uint32_t control;
  std::vector<std::uint32_t> codes;
  std::vector<std::uint32_t> control_in_handler;
};

// Runs fn with the trap controls of the default environment, `modes` and `flags` set, then
// puts the default environment back.
template <class Fn>
outcome run_in(std::uint32_t modes, Fn fn, std::uint32_t flags = 0) {
  test::raise_capture capture;
  write_environment(CONTROL_DEFAULT | modes, flags);
  std::vector<std::uint64_t> result = fn();
  const std::uint32_t flags_after = read_status_flags();
  const std::uint32_t control_after = read_control_bits();
  write_environment(CONTROL_DEFAULT, 0);
  return {std::move(result), flags_after, control_after, capture.codes(),
          capture.control_in_handler()};
}

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The call in every environment against the call in the default one.
template <class Fn>
void expect_as_default(const std::string& what, Fn fn) {
  const outcome want = run_in(0, fn);
  ASSERT_EQ(want.control, CONTROL_DEFAULT);
  for (const named_modes& env : environments()) {
    const outcome got = run_in(env.modes, fn);
    const std::uint32_t control = CONTROL_DEFAULT | env.modes;
    bool same_bits = got.bits == want.bits;
    std::string first_difference;
    for (std::size_t i = 0; same_bits == false && i < got.bits.size(); ++i)
      if (got.bits[i] != want.bits[i]) {
        first_difference = " element " + std::to_string(i) + ": got " + hex(got.bits[i]) +
                           ", want " + hex(want.bits[i]);
        break;
      }
    EXPECT_TRUE(same_bits) << what << " under " << env.name << first_difference;
    EXPECT_EQ(got.flags, want.flags) << what << " under " << env.name << ": status flags";
    EXPECT_EQ(got.control, control) << what << " under " << env.name << ": control bits";
    EXPECT_EQ(got.codes, want.codes) << what << " under " << env.name << ": raises";
    EXPECT_EQ(got.control_in_handler, std::vector<std::uint32_t>(got.codes.size(), control))
        << what << " under " << env.name << ": the handler's view";
  }
}

// Arguments on every path and at the boundaries where FTZ, DAZ or the rounding direction
// could change a result or a flag.
constexpr std::uint64_t edge_values[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,  // ±0
    0x0000'0000'0000'0001, 0x8000'0000'0000'0001,  // ±least subnormal
    0x000F'FFFF'FFFF'FFFF, 0x800F'FFFF'FFFF'FFFF,  // ±largest subnormal
    0x0008'0000'0000'0000,                         // 2^-1023
    0x0010'0000'0000'0000, 0x8010'0000'0000'0000,  // ±least normal
    0x2FF0'0000'0000'0000, 0x2FEF'FFFF'FFFF'FFFF,  // 2^-256 and just below
    0x3BD0'0000'0000'0000,                         // 2^-66
    0x3F50'0000'0000'0000,                         // 2^-10
    0x3FE0'0000'0000'0000, 0xBFE0'0000'0000'0000,  // ±0.5
    0x3FEF'FFFF'FFFF'FFFF, 0x3FF0'0000'0000'0000,  // 1 - 2^-53, 1
    0x3FF0'0000'0000'0001, 0xBFF0'0000'0000'0000,  // 1 + 2^-52, -1
    0x3FF8'0000'0000'0000, 0x4000'0000'0000'0000,  // 1.5, 2
    0xC020'0000'0000'0000, 0x4059'0000'0000'0000,  // -8, 100
    0x4059'4000'0000'0000, 0x4090'C800'0000'0000,  // 101, 1074
    0x4090'C900'0000'0000, 0x4086'2E42'FEFA'3A24,  // 1074.5, 709.78...
    0x41DF'FFFF'FFC0'0000, 0x41E0'0000'0000'0000,  // 2147483647, 2^31
    0x7FE0'0000'0000'0000, 0x7FEF'FFFF'FFFF'FFFF,  // 2^1023, largest
    0x7FF0'0000'0000'0000, 0xFFF0'0000'0000'0000,  // ±infinity
    0x7FF8'0000'0000'0000, 0x7FF4'0000'0000'0001,  // quiet and signalling NaN
};

// Random doubles of every kind: any pattern, moderate numbers, numbers near 1, and powers
// that land near the subnormal range.
std::vector<double> random_values(std::uint64_t seed, std::size_t count) {
  test::splitmix64 g{seed};
  std::vector<double> v;
  for (std::size_t i = 0; i < count; ++i) {
    switch (i % 4) {
      case 0:
        v.push_back(as_double(g.next()));
        break;
      case 1:
        v.push_back(g.uniform(-40.0, 40.0));
        break;
      case 2:
        v.push_back(1.0 + g.uniform(-0x1p-20, 0x1p-20));
        break;
      default:
        v.push_back(
            scale_by_pow2(g.uniform(0.5, 1.0), static_cast<std::int32_t>(g.between(-1100, -900))));
        break;
    }
  }
  return v;
}

std::vector<double> edge_doubles() {
  std::vector<double> v;
  for (std::uint64_t b : edge_values) v.push_back(as_double(b));
  return v;
}

std::vector<std::uint64_t> one(double r) { return {bits(r)}; }

TEST(FpEnvironment, PowerOnEdgePairsAndRandomPairs) {
  const std::vector<double> edges = edge_doubles();
  for (double x : edges)
    for (double y : edges)
      expect_as_default("power(" + hex(bits(x)) + ", " + hex(bits(y)) + ")",
                        [=] { return one(power(x, y)); });
  const std::vector<double> xs = random_values(1, 3000);
  const std::vector<double> ys = random_values(2, 3000);
  // The whole-number path at the edge of its limit, where partial products get near 2^-1022.
  test::splitmix64 g{3};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const double whole_y = static_cast<double>(g.between(-1100, 1100));
    const double near_limit_x = as_double(0x3F50'0000'0000'0000 + (g.next() >> 12));
    for (const std::pair<double, double>& p :
         {std::pair{xs[i], ys[i]}, std::pair{xs[i], whole_y}, std::pair{near_limit_x, whole_y},
          std::pair{g.uniform(0.1, 2.0), ys[i]}})
      expect_as_default("power(" + hex(bits(p.first)) + ", " + hex(bits(p.second)) + ")",
                        [p] { return one(power(p.first, p.second)); });
  }
}

// The whole-number path's limits: for each exponent of x the counts just inside and just
// outside the range that stays normal, both signs of x and of n, and the arguments that the
// front end's zero test on the bits lets through (subnormal x, which DAZ reads as zero).
TEST(FpEnvironment, PowerAtTheWholeNumberLimits) {
  // field of x (0 for subnormals) and the counts at its edges.
  struct limit_case {
    std::uint32_t field;
    std::vector<std::int32_t> counts;
  };
  const limit_case cases[] = {
      {0, {-2, -1, 0, 1, 2}},
      {1, {-1, 0, 1, 2}},                     // 2^-1022: no power above 1 stays normal
      {22, {-1, 0, 1}},                       // 2^-1001: even x^1 is below the margin
      {23, {-1, 0, 1, 2}},                    // 2^-1000
      {522, {1, 2, 3}},                       // 2^-501: x^2 just outside
      {523, {1, 2, 3}},                       // 2^-500
      {1021, {499, 500, 501, -2147483647}},   // [0.25, 0.5)
      {1022, {999, 1000, 1001, 2147483647}},  // [0.5, 1)
      {1023, {-999, -1000, -1001, 2147483647}},
      {1024, {-499, -500, -501, 1000}},
      {2045, {-1, 0, 1, 2}},
      {2046, {-1, 0, 1, 2}},  // 2^1023: 1/x is subnormal
      {2047, {-1, 0, 1}},     // infinity
  };
  for (const limit_case& c : cases)
    for (std::uint64_t fraction : {0ull, 1ull, 0x000F'FFFF'FFFF'FFFFull})
      for (std::uint64_t sign : {0ull, 0x8000'0000'0000'0000ull})
        for (std::int32_t n : c.counts) {
          const std::uint64_t xb = sign | std::uint64_t{c.field} << EXP_SHIFT | fraction;
          if (c.field == 0 && fraction == 0) continue;  // zero: the edge pairs have it
          const double x = as_double(xb);
          const double y = n;
          expect_as_default("power(" + hex(xb) + ", " + std::to_string(n) + ")",
                            [=] { return one(power(x, y)); });
        }
  // A zero x with a subnormal y (DAZ reads y as zero), and a subnormal x with y = 0, ±1,
  // a large exponent and a general one: DAZ must not take it for zero on any path.
  for (std::uint64_t xb :
       {0x0000'0000'0000'0001ull, 0x8000'0000'0000'0001ull, 0x000F'FFFF'FFFF'FFFFull,
        0x800F'FFFF'FFFF'FFFFull, 0ull, 0x8000'0000'0000'0000ull})
    for (std::uint64_t yb :
         {0x0000'0000'0000'0001ull, 0x8000'0000'0000'0001ull, 0ull, 0x8000'0000'0000'0000ull,
          0x3FF0'0000'0000'0000ull, 0xBFF0'0000'0000'0000ull, 0x41F0'0000'0000'0000ull,
          0xC1F0'0000'0000'0001ull, 0x3FE0'0000'0000'0000ull, 0x3FF8'0000'0000'0000ull,
          0xBFF8'0000'0000'0000ull}) {
      const double x = as_double(xb);
      const double y = as_double(yb);
      expect_as_default("power(" + hex(xb) + ", " + hex(yb) + ")",
                        [=] { return one(power(x, y)); });
    }
}

TEST(FpEnvironment, ExpGuardedAndScaleByPow2) {
  std::vector<double> xs = edge_doubles();
  for (double v : random_values(4, 2000)) xs.push_back(v);
  test::splitmix64 g{5};
  for (int i = 0; i < 1000; ++i) xs.push_back(g.uniform(-720.0, 720.0));
  for (double x : xs) {
    expect_as_default("exp_guarded(" + hex(bits(x)) + ")", [=] { return one(exp_guarded(x)); });
    for (std::int32_t n : {-2000, -1074, -60, -1, 0, 1, 60, 1074, 2000})
      expect_as_default("scale_by_pow2(" + hex(bits(x)) + ", " + std::to_string(n) + ")",
                        [=] { return one(scale_by_pow2(x, n)); });
  }
}

TEST(FpEnvironment, LogEveryVariant) {
  std::vector<double> xs = edge_doubles();
  for (double v : random_values(6, 4000)) xs.push_back(v);
  // The accurate stage: the arguments the fast evaluation cannot round, subnormal ones
  // among them (DAZ would read those as zero there), and random subnormals.
  for (const test::hard_case& c : test::log_hard_cases) xs.push_back(as_double(c.x));
  constexpr std::uint64_t subnormal_accurate[] = {0x0003'53F2'479A'7CC1, 0x000D'D9D5'DA49'48C9,
                                                  0x000D'DE34'0AAA'1ED5, 0x0007'4C5B'AE8E'A82B};
  for (std::uint64_t b : subnormal_accurate) xs.push_back(as_double(b));
  test::splitmix64 g{9};
  for (int i = 0; i < 3000; ++i) xs.push_back(as_double((g.next() >> 12) | 1));
  for (const test::log_variant& v : test::log_variants())
    for (double x : xs)
      expect_as_default(std::string("log ") + v.name + "(" + hex(bits(x)) + ")",
                        [=] { return one(v.log(x)); });
  for (double x : xs) expect_as_default("log(" + hex(bits(x)) + ")", [=] { return one(log(x)); });
}

TEST(FpEnvironment, ArraysEveryVariant) {
  // Edge pairs in every order, then random ones, so that raising and reporting elements sit
  // between runs of ordinary ones.
  std::vector<double> xs;
  std::vector<double> ys;
  const std::vector<double> edges = edge_doubles();
  for (double x : edges)
    for (double y : edges) {
      xs.push_back(x);
      ys.push_back(y);
    }
  const std::vector<double> rx = random_values(7, 2000);
  const std::vector<double> ry = random_values(8, 2000);
  xs.insert(xs.end(), rx.begin(), rx.end());
  ys.insert(ys.end(), ry.begin(), ry.end());
  const std::size_t n = xs.size();

  // call(out) fills out; the result is every element's bits.
  auto all_bits = [n](auto call) {
    return [n, call] {
      std::vector<double> out(n);
      call(out.data());
      std::vector<std::uint64_t> b;
      for (double r : out) b.push_back(bits(r));
      return b;
    };
  };
  for (const auto& v : test::power_array_variants())
    if (v.runs_here)
      expect_as_default(std::string("power_array ") + v.name, all_bits([&, v](double* out) {
                          detail::power_array_in_modes(v.run, xs.data(), ys.data(), out, n);
                        }));
  expect_as_default("power_array",
                    all_bits([&](double* out) { power_array(xs.data(), ys.data(), out, n); }));
  for (const auto& v : test::log_array_variants())
    if (v.runs_here)
      expect_as_default(std::string("log_array ") + v.name, all_bits([&, v](double* out) {
                          // In place: the output is the input.
                          std::copy(xs.begin(), xs.end(), out);
                          detail::log_array_in_modes(v.run, out, out, n);
                        }));
  expect_as_default("log_array", all_bits([&](double* out) { log_array(xs.data(), out, n); }));
}

// Flags the caller had stay set through the switch to the default modes and back.
TEST(FpEnvironment, CallerFlagsSurviveTheSwitch) {
  const double subnormal_power = as_double(0x3FE0'0000'0000'0000);  // 0.5^1074.5: subnormal
  const outcome o = run_in(
      SWITCHED_MODES, [=] { return one(power(subnormal_power, 1074.5)); }, STATUS_FLAGS);
  EXPECT_EQ(o.flags, STATUS_FLAGS);
  EXPECT_EQ(o.control, CONTROL_DEFAULT | SWITCHED_MODES);
  EXPECT_TRUE(test::same_bits(as_double(o.bits[0]), 0x0000'0000'0000'0001));
}

// The host sees the caller's control bits too: log's error reports in record mode go through
// the call-out thunk to the host entry, which reads the control register.
std::vector<std::uint32_t> control_at_callout;
extern "C" int recording_host_entry(void*) {
  control_at_callout.push_back(read_control_bits());
  return 1;
}

TEST(FpEnvironment, HostSeesTheCallersModesInACallout) {
  tools::host_memory host{};
  host.link(reinterpret_cast<void*>(&recording_host_entry));
  mcn_main(&host.context, 0);
  const std::int32_t saved_mode = matherror::lib_version_mode;
  matherror::lib_version_mode = 0;  // record: the record goes to the host
  std::vector<double> xs = {0.0, -0.0, -1.0, -__builtin_inf()};
  for (const named_modes& env : environments())
    for (double x : xs) {
      control_at_callout.clear();
      expect_as_default("log(" + hex(bits(x)) + ") in record mode", [=] { return one(log(x)); });
      control_at_callout.clear();
      run_in(env.modes, [=] { return one(log(x)); });
      EXPECT_EQ(control_at_callout, std::vector<std::uint32_t>{CONTROL_DEFAULT | env.modes})
          << "log(" << hex(bits(x)) << ") under " << env.name;
      control_at_callout.clear();
      run_in(env.modes, [=] {
        double out = 0;
        log_array(&x, &out, 1);
        return one(out);
      });
      EXPECT_EQ(control_at_callout, std::vector<std::uint32_t>{CONTROL_DEFAULT | env.modes})
          << "log_array of " << hex(bits(x)) << " under " << env.name;
    }
  matherror::lib_version_mode = saved_mode;
  mcn_main(nullptr, 0);
}

}  // namespace
}  // namespace mcn::numeric
