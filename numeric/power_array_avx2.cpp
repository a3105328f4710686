// power_array on AVX2, four lanes per vector. Built with -mavx2 -mno-fma and run only when
// the processor and the operating system support AVX2; nothing here may be shared with the
// baseline files, so every helper has internal linkage.
#include <immintrin.h>

#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::numeric {
namespace {

struct avx2_ops : kernel::int32x4_ops {
  using vd = __m256d;
  static constexpr std::size_t WIDTH = 4;

  static vd load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, vd v) { _mm256_storeu_pd(p, v); }
  static vd set1(double v) { return _mm256_set1_pd(v); }
  static vd add(vd a, vd b) { return _mm256_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm256_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm256_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm256_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm256_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm256_or_pd(a, b); }
  static vd andnot(vd a, vd b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static vd blend(vd mask, vd a, vd b) { return _mm256_blendv_pd(b, a, mask); }
  static vd cmp_eq(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static vd cmp_neq(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ); }
  static vd cmp_lt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LT_OS); }
  static vd cmp_le(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LE_OS); }
  static vd cmp_gt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GT_OS); }
  static vd cmp_ge(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GE_OS); }
  static int movemask(vd a) { return _mm256_movemask_pd(a); }
  static vd clear_lo(vd a) { return _mm256_and_pd(a, _mm256_set1_pd(kernel::HI_WORD)); }

  // High words as the four 32-bit lanes of a 128-bit vector.
  static __m128i hi_words(vd a) {
    const __m256i odd = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
    return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(_mm256_castpd_si256(a), odd));
  }
  // Doubles whose high words are the lanes of h and whose low words are 0.
  static vd from_hi(__m128i h) {
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_cvtepu32_epi64(h), HI_WORD_SHIFT));
  }
  static vd with_hi(vd a, __m128i h) {
    return _mm256_or_pd(_mm256_and_pd(a, _mm256_set1_pd(kernel::LO_WORD)), from_hi(h));
  }
  // A 32-bit lane mask widened to the four double lanes.
  static vd widen(__m128i m) { return _mm256_castsi256_pd(_mm256_cvtepi32_epi64(m)); }
  static vd to_double(__m128i v) { return _mm256_cvtepi32_pd(v); }
  // Toward zero; NaNs and values beyond the int32 range give 0x80000000.
  static __m128i truncate(vd a) { return _mm256_cvttpd_epi32(a); }
};

}  // namespace

void detail::power_array_avx2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::pair_ops<kernel::pair_ops<avx2_ops>>>(x, y, out, n);
}

}  // namespace mcn::numeric
