// SPDX-License-Identifier: MIT
// log_array's variants and its scalar lanes, on the shared dispatch (array_dispatch.hpp).
#include "numeric/log_array.hpp"

#include "arch_array_variants.hpp"
#include "numeric/array_dispatch.hpp"
#include "numeric/log.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

// The stored choice is an index, which variant_for resolves against LOG_ARRAY_VARIANTS, the table
// of this architecture's variants.
log_array_variant chosen_variant() noexcept {
  return variant_for(LOG_ARRAY_VARIANTS, chosen_variants().log_array);
}

}  // namespace

// Ascending order keeps error reports in element order, and each x[i] is read before out[i] is
// written, so out may be x.
void log_array_scalar(const double* x, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = log_lane(x[i]);
}

// log_reports reads only the bits, so asking whether x will report raises no floating-point flag.
double log_lane(double x) noexcept { return scalar_lane<log, log_reports>(x); }

void log_array_in_modes(log_array_variant v, const double* x, double* out, std::size_t n) noexcept {
  run_in_default_modes(v, x, out, n);
}

// Unlike log_array, this switches no modes, and the variants keep their contract only in the
// default ones.
void log_array_chosen(const double* x, double* out, std::size_t n) noexcept {
  chosen_variant()(x, out, n);
}

}  // namespace detail

void log_array(const double* x, double* out, std::size_t n) noexcept {
  detail::run_in_default_modes(detail::chosen_variant(), x, out, n);
}

}  // namespace mcn::numeric
