// power_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in an atomic without a constructor, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/power_array.hpp"

#include <atomic>
#include <cstdint>

#include "numeric/cpu_features.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/power.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

using variant = power_array_variant;

enum class choice : std::uint8_t { unknown, sse2, avx2, avx512 };
constinit std::atomic<choice> chosen{choice::unknown};

choice best_variant() noexcept {
  const cpu_features f = read_cpu_features();
  if (f.avx512) return choice::avx512;
  return f.avx2 ? choice::avx2 : choice::sse2;
}

variant variant_of(choice c) noexcept {
  switch (c) {
    case choice::avx512:
      return power_array_avx512;
    case choice::avx2:
      return power_array_avx2;
    default:
      return power_array_sse2;
  }
}

}  // namespace

void power_array_scalar(const double* x, const double* y, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = power_lane(x[i], y[i]);
}

// The caller's mode bits while power_array runs a variant in the default modes, zero
// otherwise: the lanes the scalar power finishes run in the caller's modes, so that a raise
// reaches the handler in them. Set on every entry, so a call that a handler ended without
// continuing leaves nothing behind.
namespace {
constinit thread_local std::uint32_t array_caller_modes = 0;
}  // namespace

double power_lane(double x, double y) noexcept {
  const std::uint32_t modes = array_caller_modes;
  if (modes == 0) [[likely]]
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
  detail::choice c = detail::chosen.load(std::memory_order_relaxed);
  if (c == detail::choice::unknown) {
    c = detail::best_variant();
    detail::chosen.store(c, std::memory_order_relaxed);
  }
  detail::power_array_in_modes(detail::variant_of(c), x, y, out, n);
}

}  // namespace mcn::numeric
