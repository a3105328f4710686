// The natural logarithm with the math runtime's error reporting in front.
#pragma once

namespace mcn::numeric {

// log(x). ±0 reports error tag 2 (provisional result -infinity), x < 0 including -infinity
// tag 3 (provisional result the default quiet NaN), each through math_error_support; the
// result is then whatever the dispatcher left in the result slot. Every other argument gets
// its logarithm: +infinity gives +infinity, a NaN comes back quieted without a report.
double log(double x) noexcept;

}  // namespace mcn::numeric
