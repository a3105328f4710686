// log_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in a constant-initialised atomic, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/log_array.hpp"

#include <atomic>

#include "numeric/cpu_features.hpp"
#include "numeric/fp_environment.hpp"
#include "numeric/log.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

using variant = log_array_variant;

void resolve(const double* x, double* out, std::size_t n) noexcept;
constinit std::atomic<variant> chosen{resolve};

void resolve(const double* x, double* out, std::size_t n) noexcept {
  const cpu_features f = read_cpu_features();
  const variant v = f.avx512 && f.fma ? log_array_avx512
                    : f.avx2 && f.fma ? log_array_avx2
                                      : log_array_sse2;
  chosen.store(v, std::memory_order_relaxed);
  v(x, out, n);
}

}  // namespace

void log_array_scalar(const double* x, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = log_lane(x[i]);
}

// As power_array's (power_array.cpp): the caller's mode bits while a variant runs in the
// default modes, for the elements the scalar log finishes, whose error reports reach the
// host in the caller's modes.
namespace {
constinit thread_local std::uint32_t array_caller_modes = 0;
}  // namespace

double log_lane(double x) noexcept {
  const std::uint32_t modes = array_caller_modes;
  if (modes == 0) [[likely]]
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
  chosen.load(std::memory_order_relaxed)(x, out, n);
}

}  // namespace detail

void log_array(const double* x, double* out, std::size_t n) noexcept {
  detail::log_array_in_modes(detail::chosen.load(std::memory_order_relaxed), x, out, n);
}

}  // namespace mcn::numeric
