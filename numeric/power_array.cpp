// power_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in an atomic without a constructor, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/power_array.hpp"

#include <atomic>
#include <cstdint>

#include "numeric/cpu_features.hpp"
#include "numeric/power.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

using variant = void (*)(const double*, const double*, double*, std::size_t) noexcept;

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
  for (std::size_t i = 0; i < n; ++i) out[i] = power(x[i], y[i]);
}

}  // namespace detail

void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept {
  detail::choice c = detail::chosen.load(std::memory_order_relaxed);
  if (c == detail::choice::unknown) {
    c = detail::best_variant();
    detail::chosen.store(c, std::memory_order_relaxed);
  }
  detail::variant_of(c)(x, y, out, n);
}

}  // namespace mcn::numeric
