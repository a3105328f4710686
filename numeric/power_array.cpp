// power_array's dispatch to the chosen variant (variant.hpp), and the scalar variant.
#include "numeric/power_array.hpp"

#include <cstdint>

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/power.hpp"
#include "numeric/variant.hpp"
#include "platform/thread_word.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

// The caller's mode bits while power_array runs a variant in the default modes, zero
// otherwise: the lanes the scalar power finishes run in the caller's modes, so that a raise
// reaches the handler in them. Set on every entry, so a call that a handler ended without
// continuing leaves nothing behind.
MCN_THREAD_WORD(array_caller_modes);

power_array_variant chosen_variant() noexcept {
  switch (chosen_variants().power_array) {
    case isa::avx512:
      return power_array_avx512;
    case isa::avx2:
      return power_array_avx2;
    default:
      return power_array_sse2;
  }
}

}  // namespace

void power_array_scalar(const double* x, const double* y, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = power_lane(x[i], y[i]);
}

// Only a negative x (the domain error) or |y| beyond the whole-number range (the
// large-exponent overflow) can raise: every other lane stays in the default modes.
double power_lane(double x, double y) noexcept {
  const std::uint32_t modes = array_caller_modes;
  constexpr std::uint64_t whole_limit_bits = bits(constants::WHOLE_LIMIT);
  if (modes == 0 || ((bits(x) & SIGN_MASK) == 0 && (bits(y) & ~SIGN_MASK) <= whole_limit_bits))
      [[likely]]
    return power(x, y);
  fpenv::set_modes(modes);
  double result = power(x, y);
  fpenv::pin(result);
  fpenv::set_modes(0);
  return result;
}

// The vector kernels repeat power's operations lane by lane, the lanes whose results they
// discard included, so their bits and flags are the default environment's only in the
// default modes: the decision reads MXCSR, once per call.
void power_array_in_modes(power_array_variant v, const double* x, const double* y, double* out,
                          std::size_t n) noexcept {
  const std::uint32_t modes = fpenv::read_mxcsr() & fpenv::MXCSR_MODES;
  array_caller_modes = 0;
  if (modes == 0) [[likely]]
    return v(x, y, out, n);
  const fpenv::default_modes scope;
  array_caller_modes = modes;
  v(x, y, out, n);
  array_caller_modes = 0;
}

}  // namespace detail

void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept {
  detail::power_array_in_modes(detail::chosen_variant(), x, y, out, n);
}

}  // namespace mcn::numeric
