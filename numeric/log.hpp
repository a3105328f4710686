// The natural logarithm with the math runtime's error reporting in front.
#pragma once

namespace mcn::numeric {

// log(x). ±0 reports error tag 2 (provisional result -infinity), x < 0 including -infinity
// tag 3 (provisional result the default quiet NaN), each through math_error_support; the
// result is then whatever the dispatcher left in the result slot. Every other argument gets
// its logarithm: +infinity gives +infinity, a NaN comes back quieted without a report.
double log(double x) noexcept;

// True when log(x) reports an error through math_error_support: for ±0 and every x below
// zero. A NaN compares false both ways and reports nothing.
constexpr bool log_reports(double x) noexcept { return x == 0.0 || x < 0.0; }
static_assert(log_reports(0.0) && log_reports(-0.0) && log_reports(-0x1p-1074) &&
              !log_reports(0x1p-1074) && !log_reports(__builtin_nan("")));

}  // namespace mcn::numeric
