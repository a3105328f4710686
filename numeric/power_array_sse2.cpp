// power_array on SSE2, two lanes per vector: the baseline every x86-64 processor runs.
#include <emmintrin.h>

#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::numeric {
namespace {

struct sse2_ops {
  using vd = __m128d;
  using mask = __m128d;  // all ones or all zeros per lane
  static constexpr std::size_t WIDTH = 2;
  static constexpr bool MASKED_STEPS = false;  // no masked or zero-masking instructions

  static vd load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, vd v) { _mm_storeu_pd(p, v); }
  static vd set1(double v) { return _mm_set1_pd(v); }
  static vd add(vd a, vd b) { return _mm_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm_xor_pd(a, b); }
  static mask cmp_eq(vd a, vd b) { return _mm_cmpeq_pd(a, b); }
  static mask cmp_lt(vd a, vd b) { return _mm_cmplt_pd(a, b); }
  static mask cmp_le(vd a, vd b) { return _mm_cmple_pd(a, b); }
  static mask cmp_gt(vd a, vd b) { return _mm_cmpgt_pd(a, b); }
  static mask cmp_ge(vd a, vd b) { return _mm_cmpge_pd(a, b); }
  static mask mask_and(mask a, mask b) { return _mm_and_pd(a, b); }
  static mask mask_andnot(mask a, mask b) { return _mm_andnot_pd(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
  static vd select(mask m, vd a, vd b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  static vd keep(mask m, vd a) { return _mm_and_pd(m, a); }  // +0.0 where m is clear

  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word): 0 - bit.
  static mask low_bit(vd a) {
    const __m128i bit = _mm_and_si128(_mm_castpd_si128(a), _mm_set1_epi64x(1));
    return _mm_castsi128_pd(_mm_sub_epi64(_mm_setzero_si128(), bit));
  }
  static bool all_zero(vd a) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_setzero_si128())) == 0xFFFF;
  }
  // Hides a value from the optimiser, so that a product with it is computed.
  static vd opaque(vd a) {
    asm("" : "+x"(a));
    return a;
  }

  // Whole-lane integer arithmetic on the patterns.
  static vd add64(vd a, vd b) {
    return _mm_castsi128_pd(_mm_add_epi64(_mm_castpd_si128(a), _mm_castpd_si128(b)));
  }
  // a less an all-ones or all-zeros mask taken as the integer -1 or 0.
  static vd sub64(vd a, mask b) {
    return _mm_castsi128_pd(_mm_sub_epi64(_mm_castpd_si128(a), _mm_castpd_si128(b)));
  }
  template <int S>
  static vd shr64(vd a) {
    return _mm_castsi128_pd(_mm_srli_epi64(_mm_castpd_si128(a), S));
  }
  template <int S>
  static vd shl64(vd a) {
    return _mm_castsi128_pd(_mm_slli_epi64(_mm_castpd_si128(a), S));
  }
  // Toward zero, exact within the int32 range; other values give -2147483648.0.
  static vd truncate(vd a) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(a)); }
};

}  // namespace

void detail::power_array_sse2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<sse2_ops, 4>, sse2_ops>(x, y, out, n);
}

}  // namespace mcn::numeric
