// power_array's run-time choice of variant, and the scalar variant.
//
// The choice is made on the first call and cached in an atomic without a constructor, so
// nothing runs at load time. Threads that race on the first call all compute the same
// answer and store the same value; any of them may win.
#include "numeric/power_array.hpp"

#include <atomic>
#include <cstdint>

#include "numeric/constants.hpp"
#include "numeric/cpu_features.hpp"
#include "numeric/double_bits.hpp"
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
  for (std::size_t i = 0; i < n; ++i) out[i] = power(x[i], y[i]);
}

// The vector kernels repeat power's operations lane by lane, subnormal results and FTZ
// included, so the decision reads MXCSR: once per call. Only elements with a negative x
// (the domain error) or |y| beyond the whole-number range (the large-exponent overflow, and
// NaNs) can raise; they go through the scalar power in the caller's modes.
void power_array_in_modes(power_array_variant v, const double* x, const double* y, double* out,
                          std::size_t n) noexcept {
  if ((fpenv::read_mxcsr() & fpenv::MXCSR_MODES) == 0) [[likely]]
    return v(x, y, out, n);
  constexpr std::uint64_t whole_limit_bits = bits(constants::WHOLE_LIMIT);
  fpenv::by_runs_in_default_modes(
      n,
      [=](std::size_t i) {
        return (bits(x[i]) & SIGN_MASK) != 0 || (bits(y[i]) & ~SIGN_MASK) > whole_limit_bits;
      },
      [=](std::size_t first, std::size_t last) {
        v(x + first, y + first, out + first, last - first);
      },
      [=](std::size_t i) { out[i] = power(x[i], y[i]); });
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
