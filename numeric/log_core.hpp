// The natural logarithm of a positive double, correctly rounded to nearest.
#pragma once

#include <cstdint>

namespace mcn::numeric::detail {

// For x > 0 (subnormals included), +infinity and NaN only: +infinity gives +infinity, a NaN
// comes back quieted. Zero and negative arguments are the log binding's error path.
double log_positive(double x) noexcept;

// The accurate evaluation behind log_positive, for positive normal and subnormal x: log(x)
// as a sum h + m + l of three non-overlapping doubles (|m| <= ulp(h), |l| <= ulp(m)) with a
// relative error below 2^-125. log_positive uses it only when its fast evaluation cannot
// decide the rounding; it is declared here so tests can measure its accuracy directly.
struct log_triple {
  double h, m, l;
};
log_triple log_accurate(double x) noexcept;

}  // namespace mcn::numeric::detail
