// log_array's dispatch to the chosen variant (variant.hpp), and the scalar variant.
#include "numeric/log_array.hpp"

#include "numeric/log.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric {

void detail::log_array_scalar(const double* x, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = log(x[i]);
}

void log_array(const double* x, double* out, std::size_t n) noexcept {
  switch (chosen_variants().log_array) {
    case isa::avx512:
      return detail::log_array_avx512(x, out, n);
    case isa::avx2:
      return detail::log_array_avx2(x, out, n);
    default:
      return detail::log_array_sse2(x, out, n);
  }
}

}  // namespace mcn::numeric
