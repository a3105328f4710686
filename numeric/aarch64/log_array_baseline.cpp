// log_array's variants on AArch64 until its Advanced SIMD kernel: the resolver's names
// (variant.hpp) all run the scalar loop, which gives log's bits and reports by definition.
#include "numeric/log_array.hpp"

namespace mcn::numeric::detail {

void log_array_sse2(const double* x, double* out, std::size_t n) noexcept {
  log_array_scalar(x, out, n);
}
void log_array_avx2(const double* x, double* out, std::size_t n) noexcept {
  log_array_scalar(x, out, n);
}
void log_array_avx512(const double* x, double* out, std::size_t n) noexcept {
  log_array_scalar(x, out, n);
}

}  // namespace mcn::numeric::detail
