// Interim natural logarithm: argument reduction to [sqrt(1/2), sqrt(2)) and the atanh
// series in plain double arithmetic. Accurate to a few ulp, not correctly rounded.
#include "numeric/log_core.hpp"

#include "numeric/double_bits.hpp"

namespace mcn::numeric::detail {

double log_positive(double x) noexcept {
  if (x != x) return x + x;
  if (hi(x) >= 0x7FF0'0000) return x;
  int e = 0;
  if (hi(x) < 0x0010'0000) {
    x = x * 0x1p54;
    e = -54;
  }
  e += static_cast<int>(hi(x) >> 20) - 1023;
  double m = with_hi(x, (hi(x) & 0x000F'FFFF) | 0x3FF0'0000);
  if (m > 1.4142135623730951) {
    m = m * 0.5;
    e += 1;
  }
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double sum = 0.0;
  double term = s;
  for (int k = 1; k < 40; k += 2) {
    sum = sum + term / k;
    term = term * s2;
  }
  return 2.0 * sum + e * 0.6931471805599453;
}

}  // namespace mcn::numeric::detail
