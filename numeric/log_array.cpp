// log_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in a constant-initialised atomic, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/log_array.hpp"

#include <atomic>

#include "numeric/cpu_features.hpp"
#include "numeric/log.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

using variant = void (*)(const double*, double*, std::size_t) noexcept;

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

}  // namespace detail

void log_array(const double* x, double* out, std::size_t n) noexcept {
  detail::chosen.load(std::memory_order_relaxed)(x, out, n);
}

}  // namespace mcn::numeric
