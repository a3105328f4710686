// SPDX-License-Identifier: MIT
// power_array's variants and its scalar lanes, on the shared dispatch (array_dispatch.hpp).
#include "numeric/power_array.hpp"

#include "arch_array_variants.hpp"
#include "numeric/array_dispatch.hpp"
#include "numeric/power.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric {
namespace detail {
void power_array_scalar(const double* x, const double* y, double* out, std::size_t n) noexcept {
  // Both operands are read before out[i] is written, so out may be x or y itself, and a raise that
  // does not return leaves this element and later ones unwritten.
  for (std::size_t i = 0; i < n; ++i) out[i] = power_lane(x[i], y[i]);
}

// power_raises repeats power's range and sign checks without raising, so the two must change
// together.
double power_lane(double x, double y) noexcept { return scalar_lane<power, power_raises>(x, y); }

void power_array_in_modes(power_array_variant v, const double* x, const double* y, double* out,
                          std::size_t n) noexcept {
  run_in_default_modes(v, x, y, out, n);
}

}  // namespace detail

void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept {
  // A variant keeps its contract only in the default modes, hence no direct call.
  detail::run_in_default_modes(
      variant_for(detail::POWER_ARRAY_VARIANTS, chosen_variants().power_array), x, y, out, n);
}

}  // namespace mcn::numeric
