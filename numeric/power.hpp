// SPDX-License-Identifier: MIT
// x raised to the power y, bit-exact.
#pragma once

#include <cstdint>

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/log.hpp"

namespace mcn::numeric {

// The result of power when its general path overflows, in place of infinity.
inline constexpr std::uint64_t MARKER_NAN_BITS = 0xFFFF'D100'0000'0000;  // a negative quiet NaN
inline constexpr double marker_nan = from_bits(MARKER_NAN_BITS);

// x^y. A zero x gives 1.0 (y = ±0) or +0.0; a whole-number y within ±2147483647 is done by
// repeated squaring; a y beyond that goes through log and exp_guarded; everything else
// through the general path. A negative x with any other y raises 0xE0000001, an overflow
// on the large-exponent path 0xC0000091; after either, if execution continues, the result
// is 1.7976931348623157e308. General-path overflow gives marker_nan, underflow +0.0.
// A NaN x comes back quieted wherever the paths above do not settle it; otherwise a NaN y
// comes back quieted.
double power(double x, double y) noexcept;

// True when power(x, y) raises an exception, false when it only returns its result. The
// checks are power's own, in its order: a zero x settles everything; beyond ±2147483647
// the large-exponent path raises for a negative x and when log(x)·y passes T_OVERFLOW (a
// NaN x, or a NaN product, passes through); a whole-number y never raises; any other y
// raises for a negative x. Comparisons with NaN are false, as in power. Meant for the
// default modes (DAZ would read a subnormal x as zero); its comparisons and its product
// are power's own, so it raises no flag that power does not raise on the same arguments.
// Inline, so the module carries no copy of it.
inline bool power_raises(double x, double y) noexcept {
  using namespace constants;
  if (x == 0) return false;
  if (y < NEG_WHOLE_LIMIT || y > WHOLE_LIMIT) {
    if (x < 0) return true;
    if (is_nan(x)) return false;
    const double t = numeric::log(x) * y;  // x > 0 here: log reports nothing
    return t > T_OVERFLOW;
  }
  if (static_cast<double>(truncate_to_int32(y)) == y) return false;
  return x < 0;
}

}  // namespace mcn::numeric
