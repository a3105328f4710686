// log_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in a constant-initialised atomic, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/log_array.hpp"

#include <atomic>

#include "numeric/cpu_features.hpp"
#include "numeric/double_bits.hpp"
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
  for (std::size_t i = 0; i < n; ++i) out[i] = log(x[i]);
}

// The vector kernels finish only positive normal arguments, on which no operand and no
// result is subnormal: FTZ and DAZ change nothing there, and the scalar log that takes
// every other element looks after the modes itself. So the decision is the rounding probe,
// once per call. Zero and negative arguments call out to the host and go through the
// scalar log in the caller's modes.
void log_array_in_modes(log_array_variant v, const double* x, double* out,
                        std::size_t n) noexcept {
  if (fpenv::rounds_to_nearest()) [[likely]]
    return v(x, out, n);
  fpenv::by_runs_in_default_modes(
      n,
      [=](std::size_t i) {
        const std::uint64_t b = bits(x[i]);
        return (b & ~SIGN_MASK) == 0 || ((b & SIGN_MASK) != 0 && !is_nan(x[i]));
      },
      [=](std::size_t first, std::size_t last) { v(x + first, out + first, last - first); },
      [=](std::size_t i) { out[i] = log(x[i]); });
}

}  // namespace detail

void log_array(const double* x, double* out, std::size_t n) noexcept {
  detail::log_array_in_modes(detail::chosen.load(std::memory_order_relaxed), x, out, n);
}

}  // namespace mcn::numeric
