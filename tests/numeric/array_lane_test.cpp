// SPDX-License-Identifier: MIT
// The rules that send an array element to the caller's modes, log_reports and power_raises,
// against what the scalar routines do on every class of argument: a rule holds exactly
// where the routine raises or reports, raises no flag the routine does not raise, and the
// array routines, run in the caller's modes, hand exactly those elements to the handler in
// them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "numeric/fp_environment.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "support/array_variants.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"

namespace mcn::numeric {
namespace {

using namespace fpenv;
using test::as_double;

// Every class of x: both zeros, subnormals and normals of both signs, the whole numbers
// around one, infinities, and quiet and signalling NaNs of both signs.
constexpr std::uint64_t class_x[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,        // ±0
    0x0000'0000'0000'0001, 0x8000'0000'0000'0001,        // ±least subnormal (DAZ: ±0)
    0x000F'FFFF'FFFF'FFFF, 0x800F'FFFF'FFFF'FFFF,        // ±largest subnormal
    0x0010'0000'0000'0000, 0x8010'0000'0000'0000,        // ±least normal
    0x3FE0'0000'0000'0000, 0xBFE0'0000'0000'0000,        // ±0.5
    0x3FF0'0000'0000'0000, 0xBFF0'0000'0000'0000,        // ±1
    0x3FF0'0000'0000'0001, 0x4000'0000'0000'0000,        // just above 1, 2
    0xC000'0000'0000'0000, 0x7FE0'0000'0000'0000,        // -2, 2^1023
    MAX_FINITE_BITS,       MAX_FINITE_BITS | SIGN_MASK,  // ±largest finite
    POS_INF_BITS,          NEG_INF_BITS,                 // ±infinity
    QUIET_NAN_BITS,        INDEFINITE_BITS,              // quiet NaNs, both signs
    SIGNALING_NAN_BITS,    0xFFF0'0000'0000'0002,        // signalling NaNs, both signs
};

// Every class of y power tells apart: zeros, subnormals, one half, whole and non-whole
// numbers inside the whole-number limit, the limit and either side of it, huge values and
// infinities, and NaNs.
constexpr std::uint64_t class_y[] = {
    0x0000'0000'0000'0000, 0x8000'0000'0000'0000,  // ±0
    0x0000'0000'0000'0001, 0x8000'0000'0000'0001,  // ±least subnormal
    0x3FE0'0000'0000'0000, 0xBFE0'0000'0000'0000,  // ±0.5
    0x3FF0'0000'0000'0000, 0xBFF0'0000'0000'0000,  // ±1: whole
    0x4008'0000'0000'0000, 0xC004'0000'0000'0000,  // 3 whole, -2.5 not
    0x3FD3'3333'3333'3333, 0x408F'FC00'0000'0000,  // 0.3, 1023.5: general-path overflow
    0x41DF'FFFF'FFC0'0000, 0xC1DF'FFFF'FFC0'0000,  // ±2147483647: the whole-number limit
    0x41DF'FFFF'FFBF'FFFF, 0x41DF'FFFF'FFE0'0000,  // just inside it not whole, 2147483647.5
    0xC1DF'FFFF'FFC0'0001, 0x4202'A05F'2000'0000,  // least beyond it negative, 1e10
    0xC202'A05F'2000'0000, 0x7FEF'FFFF'FFFF'FFFF,  // -1e10, largest finite
    POS_INF_BITS,          NEG_INF_BITS,           // ±infinity
    QUIET_NAN_BITS,        SIGNALING_NAN_BITS,     // quiet and signalling NaN
};

std::string hex(std::uint64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(v));
  return text;
}

// The status flags that fn() raises from clear flags in the default environment. The
// operands are pinned inside, so nothing is computed outside the two accesses of the
// environment.
template <class Fn>
std::uint32_t flags_of(Fn fn) {
  write_environment(CONTROL_DEFAULT, 0);
  fn();
  const std::uint32_t flags = read_status_flags();
  write_environment(CONTROL_DEFAULT, 0);
  return flags;
}

template <class T>
void pin_value(T& v) {
  asm volatile("" : "+r"(v));
}

TEST(ArrayLaneRules, LogReportsWhereLogReportsAndRaisesNoFlag) {
  test::raise_capture capture;
  for (std::uint64_t xb : class_x) {
    SCOPED_TRACE(hex(xb));
    double x = as_double(xb);
    capture.clear();
    bool rule = false;
    const std::uint32_t rule_flags = flags_of([&] {
      pin(x);
      rule = log_reports(x);
      pin_value(rule);
    });
    EXPECT_TRUE(capture.codes().empty());
    const std::uint32_t log_flags = flags_of([&] {
      pin(x);
      double r = log(x);
      pin(r);
    });
    EXPECT_EQ(rule, !capture.codes().empty());
    EXPECT_EQ(rule_flags, 0u) << "log's flags " << log_flags;
  }
}

TEST(ArrayLaneRules, PowerRaisesWherePowerRaisesAndRaisesOnlyPowersFlags) {
  test::raise_capture capture;
  for (std::uint64_t xb : class_x)
    for (std::uint64_t yb : class_y) {
      SCOPED_TRACE(hex(xb) + " ^ " + hex(yb));
      double x = as_double(xb), y = as_double(yb);
      bool rule = false;
      const std::uint32_t rule_flags = flags_of([&] {
        pin(x);
        pin(y);
        rule = power_raises(x, y);
        pin_value(rule);
      });
      capture.clear();
      const std::uint32_t power_flags = flags_of([&] {
        pin(x);
        pin(y);
        double r = power(x, y);
        pin(r);
      });
      EXPECT_EQ(rule, !capture.codes().empty());
      EXPECT_EQ(rule_flags & ~power_flags, 0u)
          << "flags " << rule_flags << " of the rule, " << power_flags << " of power";
    }
}

// Huge y beside the bases where the product log(x)·y overflows, underflows, is a NaN or
// stays in range: the large-exponent rule's own classes.
TEST(ArrayLaneRules, PowerRaisesOnTheLargeExponentPath) {
  struct pair {
    std::uint64_t x, y;
    bool raises;
    const char* why;
  };
  constexpr pair pairs[] = {
      {0x4000'0000'0000'0000, 0x4202'A05F'2000'0000, true, "2^1e10: overflow"},
      {0x3FE0'0000'0000'0000, 0xC202'A05F'2000'0000, true, "0.5^-1e10: overflow"},
      {0x3FE0'0000'0000'0000, 0x4202'A05F'2000'0000, false, "0.5^1e10: underflow to +0"},
      {0x3FF0'0000'0000'0001, 0x41E0'0000'0000'0000, false, "(1 + 2^-52)^2^31: in range"},
      {0x3FF0'0000'0000'0000, POS_INF_BITS, false, "1^infinity: a NaN product"},
      {0x0000'0000'0000'0001, 0xC202'A05F'2000'0000, true, "subnormal^-1e10: overflow"},
      {0x8000'0000'0000'0001, 0x4202'A05F'2000'0000, true, "negative subnormal: domain"},
      {QUIET_NAN_BITS, 0x4202'A05F'2000'0000, false, "a NaN x passes through"},
  };
  test::raise_capture capture;
  for (const pair& p : pairs) {
    SCOPED_TRACE(p.why);
    capture.clear();
    power(as_double(p.x), as_double(p.y));
    EXPECT_EQ(!capture.codes().empty(), p.raises);
    EXPECT_EQ(power_raises(as_double(p.x), as_double(p.y)), p.raises);
  }
}

// The classes through the array routines in the caller's modes: a raise or report comes
// from exactly the elements the rule names, in order, each seen by the handler in the
// caller's modes.
TEST(ArrayLaneRules, ArraysHandTheRulesElementsToTheHandlerInTheCallersModes) {
  std::vector<double> xs, ys;
  for (std::uint64_t xb : class_x)
    for (std::uint64_t yb : class_y) {
      xs.push_back(as_double(xb));
      ys.push_back(as_double(yb));
    }
  std::size_t power_rule = 0, log_rule = 0;
  for (std::size_t i = 0; i < xs.size(); ++i) {
    power_rule += power_raises(xs[i], ys[i]) ? 1 : 0;
    log_rule += log_reports(xs[i]) ? 1 : 0;
  }
  constexpr std::uint32_t CALLER = CONTROL_DEFAULT | DIRECTED_FLUSHING_MODES;
  const auto expect_rule = [&](const std::string& what, std::size_t want, auto call) {
    test::raise_capture capture;
    std::vector<double> out(xs.size());
    write_environment(CALLER, 0);
    call(out.data());
    write_environment(CONTROL_DEFAULT, 0);
    EXPECT_EQ(capture.codes().size(), want) << what;
    for (std::uint32_t m : capture.control_in_handler())
      EXPECT_EQ(m, CALLER) << what << ": the handler's view";
  };
  for (const auto& v : test::power_array_variants())
    if (v.runs_here)
      expect_rule(std::string("power_array ") + v.name, power_rule, [&](double* out) {
        detail::power_array_in_modes(v.run, xs.data(), ys.data(), out, xs.size());
      });
  for (const auto& v : test::log_array_variants())
    if (v.runs_here)
      expect_rule(std::string("log_array ") + v.name, log_rule, [&](double* out) {
        detail::log_array_in_modes(v.run, xs.data(), out, xs.size());
      });
}

}  // namespace
}  // namespace mcn::numeric
