// log_array on AVX2 with FMA, four lanes per vector. Built with -mavx2 -mfma and run only
// when the processor and the operating system support both; nothing here may be shared
// with the baseline files, so every helper has internal linkage.
#include <immintrin.h>

#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"

namespace mcn::numeric {
namespace {

struct avx2_ops {
  using vd = __m256d;
  using vi = __m256i;
  static constexpr std::size_t WIDTH = 4;
  static constexpr bool FMA = true;

  static vd load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, vd v) { _mm256_storeu_pd(p, v); }
  static vd set1(double v) { return _mm256_set1_pd(v); }
  static vi splat64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static vi as_int(vd a) { return _mm256_castpd_si256(a); }
  static vd as_double(vi a) { return _mm256_castsi256_pd(a); }
  static vi add64(vi a, vi b) { return _mm256_add_epi64(a, b); }
  static vi sub64(vi a, vi b) { return _mm256_sub_epi64(a, b); }
  static vi and64(vi a, vi b) { return _mm256_and_si256(a, b); }
  static vi or64(vi a, vi b) { return _mm256_or_si256(a, b); }
  static vi xor64(vi a, vi b) { return _mm256_xor_si256(a, b); }
  static vi srl64(vi a, int n) { return _mm256_srli_epi64(a, n); }
  // r, t_hi and t_mid of each lane's row: four row loads and a 4x4 transpose.
  static void rows(vi bucket, vd& r, vd& t_hi, vd& t_mid) {
    const double* p[WIDTH];
    log_kernel::row_addresses(bucket, p);
    const vd a = _mm256_load_pd(p[0]), b = _mm256_load_pd(p[1]);
    const vd c = _mm256_load_pd(p[2]), d = _mm256_load_pd(p[3]);
    const vd lo_ab = _mm256_unpacklo_pd(a, b), hi_ab = _mm256_unpackhi_pd(a, b);
    const vd lo_cd = _mm256_unpacklo_pd(c, d), hi_cd = _mm256_unpackhi_pd(c, d);
    r = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x20);
    t_mid = _mm256_permute2f128_pd(lo_ab, lo_cd, 0x31);
    t_hi = _mm256_permute2f128_pd(hi_ab, hi_cd, 0x20);
  }
  static vd add(vd a, vd b) { return _mm256_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm256_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm256_mul_pd(a, b); }
  static vd fma(vd a, vd b, vd c) { return _mm256_fmadd_pd(a, b, c); }  // a*b + c
  static vd cmp_eq(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static vd cmp_ge(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static vd cmp_lt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static vd cmp_gt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static vd mask_and(vd a, vd b) { return _mm256_and_pd(a, b); }
  static unsigned mask_bits(vd m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
};

}  // namespace

void detail::log_array_avx2(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<avx2_ops>(x, out, n);
}

}  // namespace mcn::numeric
