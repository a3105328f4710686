// SPDX-License-Identifier: MIT
// The natural logarithm with the math runtime's error reporting in front.
#pragma once

#include "numeric/double_bits.hpp"

namespace mcn::numeric {

// log(x). ±0 reports error tag 2 (provisional result -infinity), x < 0 including -infinity
// tag 3 (provisional result the default quiet NaN), each through math_error_support; the
// result is then whatever the dispatcher left in the result slot. Every other argument gets
// its logarithm: +infinity gives +infinity, a NaN comes back quieted without a report.
double log(double x) noexcept;

// True when log(x) reports an error through math_error_support: for ±0 and every x below
// zero, -infinity included; a NaN reports nothing, whatever its sign. Read from the bits, so
// it raises no flag (a comparison would, for a subnormal or a NaN) and DAZ changes nothing.
constexpr bool log_reports(double x) noexcept {
  return (bits(x) & ~SIGN_MASK) == 0 || ((bits(x) & SIGN_MASK) != 0 && !is_nan(x));
}
static_assert(log_reports(0.0) && log_reports(-0.0) && log_reports(-0x1p-1074) &&
              log_reports(-__builtin_inf()) && !log_reports(0x1p-1074) &&
              !log_reports(__builtin_inf()) && !log_reports(__builtin_nan("")) &&
              !log_reports(-__builtin_nan("")));

}  // namespace mcn::numeric
