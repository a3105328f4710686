// SPDX-License-Identifier: MIT
// log_array on SSE2, two lanes per vector: the baseline every x86-64 processor runs, with
// the portable variant's operations (no FMA).
#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"
#include "numeric/simd_sse2.hpp"

namespace mcn::numeric {
namespace {

// The vocabulary, and the steps only the log kernel takes.
struct log_sse2 : simd::sse2 {
  // r, t_hi and t_mid of each lane's row: two row loads and a 2x2 transpose, t_mid apart.
  static void rows(const double* const (&p)[WIDTH], vd& r, vd& t_hi, vd& t_mid) {
    const vd a = _mm_load_pd(p[0]), b = _mm_load_pd(p[1]);
    r = _mm_unpacklo_pd(a, b);
    t_hi = _mm_unpackhi_pd(a, b);
    t_mid = _mm_loadh_pd(_mm_load_sd(p[0] + 2), p[1] + 2);
  }
};

}  // namespace

void detail::log_array_sse2(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<log_sse2>(x, out, n);
}

}  // namespace mcn::numeric
