// SPDX-License-Identifier: MIT
// Fuzz target: power on arbitrary bit patterns.
//
// Input: x (8 bytes), y (8 bytes), then an optional shaping byte that steers raw bits onto
// the paths that random patterns rarely reach (a whole-number y, a short non-whole y with a
// positive x, x close to 1). For every input the expected raise and result class come from
// an independent reading of the path rules, evaluated with MPFR rather than with the
// routine's own arithmetic:
//   - x = ±0: 1.0 for y = ±0, else +0.0;
//   - |y| > 2147483647: a negative x raises 0xE0000001; otherwise t = log(x)·y with the
//     correctly rounded log, above 709.782712893384 raises 0xC0000091, below -708.3964185
//     gives +0.0, else the result is exp_guarded(t) to the bit;
//   - y whole within ±2147483647: repeated squaring, sign from x and the parity of y, class
//     from n·log2|x| (infinity, zero or finite near the exact power);
//   - any other y with x < 0: 0xE0000001; after a continued raise 1.7976931348623157e308;
//   - the general path: sqrt for y = 0.5, 1 and +infinity bases, then marker_nan above
//     z = y·log2(x) = 1024, +0.0 below -1075, else within the measured ulp bound of MPFR.
// Near each class boundary both neighbouring classes are accepted; nothing else is.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/power.hpp"
#include "platform/raise.hpp"

namespace mcn::fuzz {
namespace {

enum result_class : unsigned {
  CLASS_NAN = 1u << 0,  // any NaN but marker_nan
  CLASS_MARKER = 1u << 1,
  CLASS_POS_INF = 1u << 2,
  CLASS_NEG_INF = 1u << 3,
  CLASS_POS_ZERO = 1u << 4,
  CLASS_NEG_ZERO = 1u << 5,
  CLASS_POS_FINITE = 1u << 6,  // nonzero, normal or subnormal
  CLASS_NEG_FINITE = 1u << 7,
};

using numeric::MAX_FINITE_BITS;
using numeric::ONE_BITS;
using numeric::POS_INF_BITS;
using numeric::POS_ZERO_BITS;
using numeric::QUIET_BIT;
using numeric::SIGN_MASK;
constexpr std::uint64_t MARKER_NAN_BITS = 0xFFFF'D100'0000'0000;
constexpr std::uint64_t WHOLE_LIMIT_BITS = 0x41DF'FFFF'FFC0'0000;  // 2147483647.0
constexpr std::uint64_t T_OVERFLOW_BITS = 0x4086'2E42'FEFA'39EF;   // 709.782712893384
constexpr std::uint64_t T_UNDERFLOW_BITS = 0xC086'232B'DD76'683C;  // -708.3964185
constexpr std::uint64_t HALF_BITS = 0x3FE0'0000'0000'0000;         // 0.5

// The general path is not correctly rounded. Its worst error against MPFR, measured over
// 1.2e7 random general-path inputs with results in range, is 1.154 ulp (x = 0x14e0ff97ba3b81a1,
// y = 0x3f47ad4e37049286: a large |log2 x| times a small y); the bound leaves a little over.
constexpr double GENERAL_PATH_ULP_BOUND = 1.25;
// z = y·log2(x) where marker_nan or +0.0 takes over; within BAND of them either class holds.
constexpr double Z_OVERFLOW = 1024.0;
constexpr double Z_UNDERFLOW = -1075.0;
constexpr double Z_SUBNORMAL = -1022.0;
constexpr double BAND = 0x1p-20;
// The whole-number path: n·log2|x| past which the products are surely infinite or zero.
constexpr double WHOLE_BAND = 0x1p-10;

const double WHOLE_LIMIT = from_bits(WHOLE_LIMIT_BITS);
const double T_OVERFLOW = from_bits(T_OVERFLOW_BITS);
const double T_UNDERFLOW = from_bits(T_UNDERFLOW_BITS);

bool is_nan(double v) { return (bits(v) & ~SIGN_MASK) > POS_INF_BITS; }

unsigned class_of(double v) {
  const std::uint64_t b = bits(v);
  if (b == MARKER_NAN_BITS) return CLASS_MARKER;
  if (is_nan(v)) return CLASS_NAN;
  const bool neg = (b & SIGN_MASK) != 0;
  if ((b & ~SIGN_MASK) == POS_INF_BITS) return neg ? CLASS_NEG_INF : CLASS_POS_INF;
  if ((b & ~SIGN_MASK) == 0) return neg ? CLASS_NEG_ZERO : CLASS_POS_ZERO;
  return neg ? CLASS_NEG_FINITE : CLASS_POS_FINITE;
}

struct expectation {
  std::uint32_t raised = 0;  // the one code raised, or 0
  unsigned classes = 0;      // allowed result classes
  bool exact = false;        // the result must have these bits
  std::uint64_t exact_bits = 0;
  double ulp_bound = -1;  // when >= 0: finite results within this many ulp of `reference`
  const char* path = "";
};

expectation exactly(std::uint64_t b, const char* path, std::uint32_t raised = 0) {
  expectation e;
  e.raised = raised;
  e.classes = class_of(from_bits(b));
  e.exact = true;
  e.exact_bits = b;
  e.path = path;
  return e;
}

// Whole within the 31-bit range, judged on the value alone.
bool is_small_whole(double y) {
  if (!(y >= -WHOLE_LIMIT && y <= WHOLE_LIMIT)) return false;
  return test::mpfr_is_whole(y);
}

// Bands of a value against class boundaries: which of below/inside/above may hold.
struct band_classes {
  unsigned below, inside, above;
};
unsigned by_band(double v, double low, double high, double band, band_classes c) {
  unsigned out = 0;
  if (v < low + band) out |= c.below;
  if (v > low - band && v < high + band) out |= c.inside;
  if (v > high - band) out |= c.above;
  return out;
}

// A NaN passed through: quieted, it may happen to be the marker pattern itself.
unsigned propagated_nan(double x, double y) {
  const bool marker = ((bits(x) | QUIET_BIT) == MARKER_NAN_BITS && is_nan(x)) ||
                      ((bits(y) | QUIET_BIT) == MARKER_NAN_BITS && is_nan(y));
  return marker ? CLASS_NAN | CLASS_MARKER : CLASS_NAN;
}

expectation expect_power(double x, double y, ulp_meter& meter) {
  const bool x_nan = is_nan(x), y_nan = is_nan(y);
  if (x == 0) return exactly(y == 0 ? ONE_BITS : POS_ZERO_BITS, "zero base");

  if (!y_nan && (y < -WHOLE_LIMIT || y > WHOLE_LIMIT)) {
    if (x < 0) return exactly(MAX_FINITE_BITS, "large y, negative x", platform::EXC_POWER_DOMAIN);
    if (x_nan) {
      expectation e;
      e.classes = propagated_nan(x, y);
      e.path = "large y, NaN x";
      return e;
    }
    const double t = test::mpfr_log_rn(x) * y;
    if (t > T_OVERFLOW)
      return exactly(MAX_FINITE_BITS, "large y, overflow", platform::EXC_FLT_OVERFLOW);
    if (t < T_UNDERFLOW) return exactly(POS_ZERO_BITS, "large y, underflow");
    if (is_nan(t)) {
      expectation e;
      e.classes = propagated_nan(x, y);
      e.path = "large y, NaN log(x)*y";
      return e;
    }
    return exactly(bits(numeric::exp_guarded(t)), "large y, exp_guarded(log(x)*y)");
  }

  if (!y_nan && is_small_whole(y)) {
    if (y == 0) return exactly(ONE_BITS, "y = 0");
    expectation e;
    e.path = "whole y";
    if (x_nan) {
      e.classes = propagated_nan(x, y);
      return e;
    }
    // n·log2|x|, with the infinities of an infinite base.
    const double l = test::mpfr_y_log2_x(x, y);
    // Odd n keeps the sign of x; every power of a negative x alternates.
    const bool negative = x < 0 && test::mpfr_is_odd_whole(y);
    e.classes = by_band(
        l, Z_UNDERFLOW, Z_OVERFLOW, WHOLE_BAND,
        {negative ? CLASS_NEG_ZERO : CLASS_POS_ZERO, negative ? CLASS_NEG_FINITE : CLASS_POS_FINITE,
         negative ? CLASS_NEG_INF : CLASS_POS_INF});
    if (l > Z_SUBNORMAL + WHOLE_BAND && l < Z_OVERFLOW - WHOLE_BAND) {
      // Each multiplication adds at most half an ulp and every squaring doubles what came
      // before, the reciprocal of a negative n included: at most about 2|n| + log2|n| ulp.
      meter.exact_pow(x, y);
      const double an = y < 0 ? -y : y;
      e.ulp_bound = 2 * an + 64;
    }
    return e;
  }

  if (x < 0) return exactly(MAX_FINITE_BITS, "negative x", platform::EXC_POWER_DOMAIN);

  // The general path.
  expectation e;
  e.path = "general";
  if (x_nan) return exactly(bits(x) | QUIET_BIT, "general, NaN x");
  if (y_nan) return exactly(bits(y) | QUIET_BIT, "general, NaN y");
  if (bits(y) == HALF_BITS) {
    return exactly(bits(test::mpfr_sqrt_rn(x)), "general, y = 0.5");
  }
  if (bits(x) == ONE_BITS) return exactly(ONE_BITS, "general, x = 1");
  if (bits(x) == POS_INF_BITS)
    return exactly(y > 0 ? POS_INF_BITS : POS_ZERO_BITS, "general, x = +infinity");
  const double zd = test::mpfr_y_log2_x(x, y);  // x > 0 here
  e.classes =
      by_band(zd, Z_UNDERFLOW, Z_OVERFLOW, BAND, {CLASS_POS_ZERO, CLASS_POS_FINITE, CLASS_MARKER});
  meter.exact_pow(x, y);
  e.ulp_bound = GENERAL_PATH_ULP_BOUND;
  return e;
}

// Steers raw bits onto paths that random patterns seldom reach.
void shape(std::uint8_t how, double& x, double& y) {
  constexpr std::uint64_t FRACTION = 0x000F'FFFF'FFFF'FFFF;
  constexpr std::uint64_t LOW16 = 0xFFFF;
  constexpr double TWO32 = 0x1p32;
  switch (how % 4) {
    case 1:  // whole y within the 31-bit range
      y = static_cast<double>(static_cast<std::int32_t>(bits(y)));
      break;
    case 2: {  // positive x, short y with a fraction: results in range
      x = from_bits(bits(x) & ~SIGN_MASK);
      const auto whole = static_cast<std::int16_t>(bits(y) & LOW16);
      y = static_cast<double>(whole) + static_cast<double>(bits(y) >> 32) / TWO32;
      break;
    }
    case 3:  // x in [0.5, 2): long products near 1
      x = from_bits((bits(x) & FRACTION) | (bits(x) & SIGN_MASK ? HALF_BITS : ONE_BITS));
      break;
    default:
      break;
  }
}

const char* raised_text(std::uint32_t code) {
  switch (code) {
    case 0:
      return "nothing";
    case platform::EXC_POWER_DOMAIN:
      return "the power domain error";
    case platform::EXC_FLT_OVERFLOW:
      return "floating-point overflow";
    default:
      return "another code";
  }
}

}  // namespace
}  // namespace mcn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  static ulp_meter meter;
  byte_reader in(data, size);
  double x = in.f64();
  double y = in.f64();
  if (!in.empty()) shape(in.u8(), x, y);

  const expectation want = expect_power(x, y, meter);
  raise_capture raises;
  const double got = mcn::numeric::power(x, y);
  const std::uint64_t gb = bits(got);

  if (raises.raised().size() > 1 || raises.first_code() != want.raised)
    fail("power(0x%016llx, 0x%016llx) [%s]: raised %s (%zu times), want %s",
         static_cast<unsigned long long>(bits(x)), static_cast<unsigned long long>(bits(y)),
         want.path, raised_text(raises.first_code()), raises.raised().size(),
         raised_text(want.raised));
  if (want.exact && gb != want.exact_bits)
    fail("power(0x%016llx, 0x%016llx) [%s]: got 0x%016llx, want 0x%016llx",
         static_cast<unsigned long long>(bits(x)), static_cast<unsigned long long>(bits(y)),
         want.path, static_cast<unsigned long long>(gb),
         static_cast<unsigned long long>(want.exact_bits));
  if ((class_of(got) & want.classes) == 0)
    fail("power(0x%016llx, 0x%016llx) [%s]: got 0x%016llx, outside the allowed classes 0x%x",
         static_cast<unsigned long long>(bits(x)), static_cast<unsigned long long>(bits(y)),
         want.path, static_cast<unsigned long long>(gb), want.classes);
  const unsigned finite = CLASS_POS_FINITE | CLASS_NEG_FINITE;
  if (want.ulp_bound >= 0 && (class_of(got) & finite) != 0) {
    const double err = meter.error(got);
    if (!(err <= want.ulp_bound))
      fail(
          "power(0x%016llx, 0x%016llx) [%s]: got 0x%016llx, %.3f ulp from the exact power "
          "(bound %.3f)",
          static_cast<unsigned long long>(bits(x)), static_cast<unsigned long long>(bits(y)),
          want.path, static_cast<unsigned long long>(gb), err, want.ulp_bound);
  }
  char what[64];
  std::snprintf(what, sizeof what, "power(0x%016llx, 0x%016llx)",
                static_cast<unsigned long long>(bits(x)), static_cast<unsigned long long>(bits(y)));
  check_in_other_modes(bits(x) ^ bits(y) >> 1, what,
                       [=] { return std::vector<std::uint64_t>{bits(mcn::numeric::power(x, y))}; });
  return 0;
}
