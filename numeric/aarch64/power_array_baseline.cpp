// power_array's variants on AArch64 until its Advanced SIMD kernel: the resolver's names
// (variant.hpp) all run the scalar loop, which gives power's bits and raises by definition.
#include "numeric/power_array.hpp"

namespace mcn::numeric::detail {

void power_array_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  power_array_scalar(x, y, out, n);
}
void power_array_avx2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  power_array_scalar(x, y, out, n);
}
void power_array_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept {
  power_array_scalar(x, y, out, n);
}

}  // namespace mcn::numeric::detail
