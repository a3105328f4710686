// power_array's dispatch to the chosen variant (variant.hpp), and the scalar variant.
#include "numeric/power_array.hpp"

#include "numeric/power.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric {

void detail::power_array_scalar(const double* x, const double* y, double* out,
                                std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = power(x[i], y[i]);
}

void power_array(const double* x, const double* y, double* out, std::size_t n) noexcept {
  switch (chosen_variants().power_array) {
    case isa::avx512:
      return detail::power_array_avx512(x, y, out, n);
    case isa::avx2:
      return detail::power_array_avx2(x, y, out, n);
    default:
      return detail::power_array_sse2(x, y, out, n);
  }
}

}  // namespace mcn::numeric
