// power_array on AVX2, four lanes per vector. Built with -mavx2 -mno-fma and run only when
// the processor and the operating system support AVX2; nothing here may be shared with the
// baseline files, so every helper has internal linkage.
#include <immintrin.h>

#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::numeric {
namespace {

// Five vectors in flight: enough to overlap the lanes' long dependency chains, few enough
// that the sixteen vector registers do not spill on every step (measured: four and six are
// slower).
inline constexpr std::size_t CHAINS = 5;

struct avx2_ops {
  using vd = __m256d;
  using mask = __m256d;  // all ones or all zeros per lane
  static constexpr std::size_t WIDTH = 4;
  static constexpr bool MASKED_STEPS = false;  // no masked or zero-masking instructions

  static vd load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, vd v) { _mm256_storeu_pd(p, v); }
  static vd set1(double v) { return _mm256_set1_pd(v); }
  static vd add(vd a, vd b) { return _mm256_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm256_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm256_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm256_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm256_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm256_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm256_xor_pd(a, b); }
  static mask cmp_eq(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static mask cmp_lt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static mask cmp_le(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static mask cmp_gt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static mask cmp_ge(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static mask mask_and(mask a, mask b) { return _mm256_and_pd(a, b); }
  static mask mask_andnot(mask a, mask b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static vd select(mask m, vd a, vd b) { return _mm256_blendv_pd(b, a, m); }
  static vd keep(mask m, vd a) { return _mm256_and_pd(m, a); }  // +0.0 where m is clear

  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word): 0 - bit.
  static mask low_bit(vd a) {
    const __m256i bit = _mm256_and_si256(_mm256_castpd_si256(a), _mm256_set1_epi64x(1));
    return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_setzero_si256(), bit));
  }
  static bool all_zero(vd a) {
    return _mm256_testz_si256(_mm256_castpd_si256(a), _mm256_castpd_si256(a)) != 0;
  }
  // Hides a value from the optimiser, so that a product with it is computed.
  static vd opaque(vd a) {
    asm("" : "+x"(a));
    return a;
  }

  // Whole-lane integer arithmetic on the patterns.
  static vd add64(vd a, vd b) {
    return _mm256_castsi256_pd(_mm256_add_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
  }
  // a less an all-ones or all-zeros mask taken as the integer -1 or 0.
  static vd sub64(vd a, mask b) {
    return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(a), _mm256_castpd_si256(b)));
  }
  template <int S>
  static vd shr64(vd a) {
    return _mm256_castsi256_pd(_mm256_srli_epi64(_mm256_castpd_si256(a), S));
  }
  template <int S>
  static vd shl64(vd a) {
    return _mm256_castsi256_pd(_mm256_slli_epi64(_mm256_castpd_si256(a), S));
  }
  // Toward zero, for every value.
  static vd truncate(vd a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }
};

}  // namespace

void detail::power_array_avx2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<avx2_ops, CHAINS>, avx2_ops>(x, y, out, n);
}

}  // namespace mcn::numeric
