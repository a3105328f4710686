// SPDX-License-Identifier: MIT
// log_array on AVX2 with FMA, four lanes per vector. Built with -mavx2 -mfma and run only
// when the processor and the operating system support both; nothing here may be shared
// with the baseline files, so every helper has internal linkage.
#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"
#include "numeric/simd_avx2.hpp"

namespace mcn::numeric {
namespace {

// The vocabulary, and the steps only the log kernel takes.
struct log_avx2 : simd::avx2 {
  static vd fma(vd a, vd b, vd c) { return _mm256_fmadd_pd(a, b, c); }  // a*b + c
  // r, t_hi and t_mid of each lane's row: four row loads and a 4x4 transpose.
  static void rows(const double* const (&p)[WIDTH], vd& r, vd& t_hi, vd& t_mid) {
    const vd a = _mm256_load_pd(p[0]), b = _mm256_load_pd(p[1]);
    const vd c = _mm256_load_pd(p[2]), d = _mm256_load_pd(p[3]);
    const vd lo_ab = _mm256_unpacklo_pd(a, b), hi_ab = _mm256_unpackhi_pd(a, b);
    const vd lo_cd = _mm256_unpacklo_pd(c, d), hi_cd = _mm256_unpackhi_pd(c, d);
    r = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x20);
    t_mid = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x31);
    t_hi = _mm256_permute2f128_pd(hi_ab, hi_cd, 0x20);
  }
};

}  // namespace

void detail::log_array_avx2(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<log_avx2>(x, out, n);
}

}  // namespace mcn::numeric
