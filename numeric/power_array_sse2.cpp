// power_array on SSE2, two lanes per vector: the baseline every x86-64 processor runs.
#include <emmintrin.h>

#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::numeric {
namespace {

struct sse2_ops : kernel::int32x4_ops {
  using vd = __m128d;
  static constexpr std::size_t WIDTH = 2;

  static vd load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, vd v) { _mm_storeu_pd(p, v); }
  static vd set1(double v) { return _mm_set1_pd(v); }
  static vd add(vd a, vd b) { return _mm_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm_or_pd(a, b); }
  static vd andnot(vd a, vd b) { return _mm_andnot_pd(a, b); }  // ~a & b
  static vd blend(vd mask, vd a, vd b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
  }
  static vd cmp_eq(vd a, vd b) { return _mm_cmpeq_pd(a, b); }
  static vd cmp_neq(vd a, vd b) { return _mm_cmpneq_pd(a, b); }
  static vd cmp_lt(vd a, vd b) { return _mm_cmplt_pd(a, b); }
  static vd cmp_le(vd a, vd b) { return _mm_cmple_pd(a, b); }
  static vd cmp_gt(vd a, vd b) { return _mm_cmpgt_pd(a, b); }
  static vd cmp_ge(vd a, vd b) { return _mm_cmpge_pd(a, b); }
  static int movemask(vd a) { return _mm_movemask_pd(a); }
  static vd clear_lo(vd a) { return _mm_and_pd(a, _mm_set1_pd(kernel::HI_WORD)); }

  // High words as 32-bit lanes 0 and 1.
  static __m128i hi_words(vd a) {
    return _mm_shuffle_epi32(_mm_castpd_si128(a), _MM_SHUFFLE(3, 3, 3, 1));
  }
  // Doubles whose high words are lanes 0 and 1 of h and whose low words are 0.
  static vd from_hi(__m128i h) {
    return _mm_castsi128_pd(_mm_unpacklo_epi32(_mm_setzero_si128(), h));
  }
  static vd with_hi(vd a, __m128i h) {
    return _mm_or_pd(_mm_and_pd(a, _mm_set1_pd(kernel::LO_WORD)), from_hi(h));
  }
  // A 32-bit lane mask widened to the two double lanes.
  static vd widen(__m128i m) { return _mm_castsi128_pd(_mm_unpacklo_epi32(m, m)); }
  static vd to_double(__m128i v) { return _mm_cvtepi32_pd(v); }
  // Toward zero; NaNs and values beyond the int32 range give 0x80000000.
  static __m128i truncate(vd a) { return _mm_cvttpd_epi32(a); }
};

}  // namespace

void detail::power_array_sse2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::pair_ops<kernel::pair_ops<sse2_ops>>>(x, y, out, n);
}

}  // namespace mcn::numeric
