// x raised to the power y, bit-exact.
#pragma once

#include <cstdint>

#include "numeric/double_bits.hpp"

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

}  // namespace mcn::numeric
