// SPDX-License-Identifier: MIT
// The exponential helper of power's large-exponent path and the exponent-field scaling it uses.
#pragma once

#include <cstdint>

namespace mcn::numeric {

// e^x for the large-exponent path of power. Above 709.78271289339 it raises floating-point
// overflow (0xC0000091) and, when execution continues, returns +infinity; below
// -708.3964185 it returns +0.0; it never returns a subnormal. A NaN comes back quieted,
// with no exception.
double exp_guarded(double x) noexcept;

// x·2^n by rewriting the exponent field: +infinity once the field would reach 2047, +0.0
// once it would be 0 or below (the sign is not kept in either case), otherwise exact.
// ±0 is returned unchanged; a subnormal x is normalised first.
double scale_by_pow2(double x, std::int32_t n) noexcept;

namespace detail {
// exp_guarded for a caller that has checked the rounding direction to be to nearest and whose
// x is never subnormal (power's large-exponent path): the same results, without the checks.
double exp_guarded_nearest(double x) noexcept;
}  // namespace detail

}  // namespace mcn::numeric
