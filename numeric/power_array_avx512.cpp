// SPDX-License-Identifier: MIT
// power_array on AVX-512, eight lanes per vector, with the comparisons in opmask registers.
// Built for AVX-512 F, DQ, BW and VL and run only when the processor has them and the
// operating system saves the opmask and ZMM state; nothing here may be shared with the
// baseline files, so every helper has internal linkage.
#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"
#include "numeric/simd_avx512.hpp"

namespace mcn::numeric {
namespace {

// Eight vectors in flight: the lanes' long dependency chains (two divisions each) overlap
// until the floating-point units are busy; fewer leave them waiting on latency, and the 32
// vector registers hold eight chains without spilling much.
inline constexpr std::size_t CHAINS = 8;

// The vocabulary, and the steps only power's kernel takes.
struct power_avx512 : kernel::with_pattern_steps<simd::avx512> {
  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word).
  static mask low_bit(vd a) {
    return _mm512_test_epi64_mask(_mm512_castpd_si512(a), _mm512_set1_epi64(1));
  }
  // The steps that AVX-512 does in one instruction; the kernel takes exponent and add_where
  // from MASKED_STEPS instruction sets only.
  static vd mantissa(vd x) {  // 1.fraction, for a positive normal x
    return _mm512_maskz_getmant_pd(ALL, x, _MM_MANT_NORM_1_2, _MM_MANT_SIGN_src);
  }
  static vd exponent(vd x) { return _mm512_maskz_getexp_pd(ALL, x); }  // field - 1023
  static vd xor_where(mask m, vd a, vd c) { return _mm512_mask_xor_pd(a, m, a, c); }
  static vd add_where(mask m, vd a, vd c) { return _mm512_mask_add_pd(a, m, a, c); }
  // The lanes the general path serves (served_lanes), tested on the patterns: whole-lane
  // integer steps whose sign bits hold the conditions, and one move of the sign bits to a
  // mask, where the comparisons would take one mask each and the steps to combine them.
  static mask served_lanes(vd x, vd y) {
    const __m512i xi = _mm512_castpd_si512(x);
    const __m512i yi = _mm512_castpd_si512(y);
    // x - MIN_NORMAL's pattern is negative below it; less the span to +infinity, negative
    // below +infinity (a pattern with the sign set is at least the span).
    const __m512i a = _mm512_sub_epi64(xi, set1_64(MIN_NORMAL_BITS));
    const __m512i b = _mm512_sub_epi64(a, set1_64(POS_INF_BITS - MIN_NORMAL_BITS));
    // |y| less the limit's successor's pattern: negative within the limit (NaNs above it).
    const __m512i d = _mm512_sub_epi64(_mm512_and_si512(yi, set1_64(~SIGN_MASK)),
                                       set1_64(bits(constants::WHOLE_LIMIT) + 1));
    // An exclusive or that is zero where y is whole (truncation leaves it) or one half; a
    // zero word w is the one whose ~w & (w - 1) has the sign set.
    const __m512i ones = _mm512_set1_epi64(-1);
    const __m512i t = _mm512_xor_si512(_mm512_castpd_si512(truncate(y)), yi);
    const __m512i h = _mm512_xor_si512(yi, set1_64(constants::HALF_BITS));
    const __m512i tm = _mm512_add_epi64(t, ones);
    const __m512i hm = _mm512_add_epi64(h, ones);
    // Truth tables over (A, B, C): B & C & ~A; A & (B | ~C).
    constexpr int B_AND_C_AND_NOT_A = 0x08;
    constexpr int A_AND_B_OR_NOT_C = 0xD0;
    const __m512i p = _mm512_ternarylogic_epi64(a, b, d, B_AND_C_AND_NOT_A);
    const __m512i q = _mm512_ternarylogic_epi64(p, t, tm, A_AND_B_OR_NOT_C);
    const __m512i r = _mm512_ternarylogic_epi64(q, h, hm, A_AND_B_OR_NOT_C);
    return _mm512_movepi64_mask(r);
  }
  // n_signed where zc > 0.5, else +0.0, as a mask spread from the sign of a difference of
  // patterns: the general path then subtracts n everywhere, as without masked steps, which
  // leaves p_h unchanged where n is +0.0.
  static vd scaled_part(vd zc, vd n_signed) {
    const __m512i d = _mm512_sub_epi64(_mm512_castpd_si512(zc), set1_64(constants::HALF_BITS + 1));
    const __m512i not_scaled = _mm512_maskz_srai_epi64(ALL, d, 63);
    return _mm512_castsi512_pd(
        _mm512_maskz_andnot_epi64(ALL, not_scaled, _mm512_castpd_si512(n_signed)));
  }
  // The lanes whose zc is at least Z_SAFE, from the sign of a difference of patterns (zc is
  // never negative).
  static mask rare_lanes(vd zc) {
    return _mm512_movepi64_mask(
        _mm512_sub_epi64(set1_64(bits(kernel::Z_SAFE) - 1), _mm512_castpd_si512(zc)));
  }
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
  kernel::power_array_loop<kernel::group<power_avx512, CHAINS>, power_avx512>(x, y, out, n);
}

}  // namespace mcn::numeric
