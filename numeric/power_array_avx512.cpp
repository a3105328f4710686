// power_array on AVX-512, eight lanes per vector, with the comparisons in opmask registers.
// Built for AVX-512 F, DQ, BW and VL and run only when the processor has them and the
// operating system saves the opmask and ZMM state; nothing here may be shared with the
// baseline files, so every helper has internal linkage.
#include <immintrin.h>

#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"

namespace mcn::numeric {
namespace {

// Eight vectors in flight: the lanes' long dependency chains (two divisions each) overlap
// until the floating-point units are busy; fewer leave them waiting on latency, and the 32
// vector registers hold eight chains without spilling much.
inline constexpr std::size_t CHAINS = 8;

struct avx512_ops {
  using vd = __m512d;
  using mask = __mmask8;
  static constexpr std::size_t WIDTH = 8;
  static constexpr bool MASKED_STEPS = true;  // masked and zero-masking instructions
  static constexpr mask ALL = 0xFF;

  static vd load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, vd v) { _mm512_storeu_pd(p, v); }
  static vd set1(double v) { return _mm512_set1_pd(v); }
  static vd add(vd a, vd b) { return _mm512_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm512_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm512_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm512_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm512_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm512_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm512_xor_pd(a, b); }
  static mask cmp_eq(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static mask cmp_lt(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static mask cmp_le(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static mask cmp_gt(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static mask cmp_ge(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static mask mask_and(mask a, mask b) { return _kand_mask8(a, b); }
  static mask mask_andnot(mask a, mask b) { return _kandn_mask8(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return m; }
  static vd select(mask m, vd a, vd b) { return _mm512_mask_blend_pd(m, b, a); }
  static vd keep(mask m, vd a) { return _mm512_maskz_mov_pd(m, a); }  // +0.0 where m is clear

  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word).
  static mask low_bit(vd a) {
    return _mm512_test_epi64_mask(_mm512_castpd_si512(a), _mm512_set1_epi64(1));
  }
  static bool all_zero(vd a) {
    return _mm512_test_epi64_mask(_mm512_castpd_si512(a), _mm512_castpd_si512(a)) == 0;
  }
  // Hides a value from the optimiser, so that a product with it is computed.
  static vd opaque(vd a) {
    asm("" : "+v"(a));
    return a;
  }

  // Whole-lane integer arithmetic on the patterns. The shifts and the rounding are the
  // zero-masking forms under a full mask: the same instructions, without the deliberately
  // undefined start value of the plain forms, which GCC 12 reports as uninitialised.
  static vd add64(vd a, vd b) {
    return _mm512_castsi512_pd(_mm512_add_epi64(_mm512_castpd_si512(a), _mm512_castpd_si512(b)));
  }
  template <int S>
  static vd shr64(vd a) {
    return _mm512_castsi512_pd(_mm512_maskz_srli_epi64(ALL, _mm512_castpd_si512(a), S));
  }
  template <int S>
  static vd shl64(vd a) {
    return _mm512_castsi512_pd(_mm512_maskz_slli_epi64(ALL, _mm512_castpd_si512(a), S));
  }
  // Toward zero, for every value.
  static vd truncate(vd a) {
    return _mm512_maskz_roundscale_pd(ALL, a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }
  // The steps that AVX-512 does in one instruction; the kernel takes exponent, add_where,
  // sub_where and keep_add from MASKED_STEPS instruction sets only.
  static vd mantissa(vd x) {  // 1.fraction, for a positive normal x
    return _mm512_maskz_getmant_pd(ALL, x, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src);
  }
  static vd exponent(vd x) { return _mm512_maskz_getexp_pd(ALL, x); }  // field - 1023
  static vd xor_where(mask m, vd a, vd c) { return _mm512_mask_xor_pd(a, m, a, c); }
  static vd add_where(mask m, vd a, vd c) { return _mm512_mask_add_pd(a, m, a, c); }
  static vd sub_where(mask m, vd a, vd c) { return _mm512_mask_sub_pd(a, m, a, c); }
  static vd keep_add(mask m, vd a, vd c) { return _mm512_maskz_add_pd(m, a, c); }
  static vd or_sign(vd a, vd z) {
    // a | (z & SIGN): the truth table of A | (B & C) over (a, z, sign mask).
    constexpr int A_OR_B_AND_C = 0xF8;
    const __m512i sign = _mm512_set1_epi64(static_cast<long long>(SIGN_MASK));
    return _mm512_castsi512_pd(_mm512_ternarylogic_epi64(
        _mm512_castpd_si512(a), _mm512_castpd_si512(z), sign, A_OR_B_AND_C));
  }
};

}  // namespace

void detail::power_array_avx512(const double* x, const double* y, double* out,
                                std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<avx512_ops, CHAINS>, avx512_ops>(x, y, out, n);
}

}  // namespace mcn::numeric
