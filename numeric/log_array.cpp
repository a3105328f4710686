// log_array's dispatch to the chosen variant (variant.hpp), and the scalar variant.
#include "numeric/log_array.hpp"

#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/log.hpp"
#include "numeric/variant.hpp"
#include "platform/thread_word.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

// As power_array's (power_array.cpp): the caller's mode bits while a variant runs in the
// default modes, for the elements the scalar log finishes, whose error reports reach the
// host in the caller's modes.
MCN_THREAD_WORD(array_caller_modes);

log_array_variant chosen_variant() noexcept {
  switch (chosen_variants().log_array) {
    case isa::avx512:
      return log_array_avx512;
    case isa::avx2:
      return log_array_avx2;
    default:
      return log_array_sse2;
  }
}

}  // namespace

void log_array_scalar(const double* x, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = log_lane(x[i]);
}

// Only zero and negative arguments report: every other element stays in the default modes.
double log_lane(double x) noexcept {
  const std::uint32_t modes = array_caller_modes;
  const std::uint64_t b = bits(x);
  const bool reports = (b & ~SIGN_MASK) == 0 || (b & SIGN_MASK) != 0;  // a NaN does not
  if (modes == 0 || !reports || is_nan(x)) [[likely]]
    return log(x);
  fpenv::set_modes(modes);
  double result = log(x);
  fpenv::pin(result);
  fpenv::set_modes(0);
  return result;
}

// The vector kernels compare subnormal arguments, which DAZ reads as zero and which raise
// the denormal flag without it: the decision reads MXCSR, once per call.
void log_array_in_modes(log_array_variant v, const double* x, double* out, std::size_t n) noexcept {
  const std::uint32_t modes = fpenv::read_mxcsr() & fpenv::MXCSR_MODES;
  array_caller_modes = 0;
  if (modes == 0) [[likely]]
    return v(x, out, n);
  const fpenv::default_modes scope;
  array_caller_modes = modes;
  v(x, out, n);
  array_caller_modes = 0;
}

void log_array_chosen(const double* x, double* out, std::size_t n) noexcept {
  chosen_variant()(x, out, n);
}

}  // namespace detail

void log_array(const double* x, double* out, std::size_t n) noexcept {
  detail::log_array_in_modes(detail::chosen_variant(), x, out, n);
}

}  // namespace mcn::numeric
