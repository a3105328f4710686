// The natural logarithm of a positive double, correctly rounded to nearest.
#pragma once

namespace mcn::numeric::detail {

// For x > 0 (subnormals included), +infinity and NaN only: +infinity gives +infinity, a NaN
// comes back quieted. Zero and negative arguments are the log binding's error path.
double log_positive(double x) noexcept;

}  // namespace mcn::numeric::detail
