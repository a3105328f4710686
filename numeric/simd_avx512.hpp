// SPDX-License-Identifier: MIT
// The vector operations on AVX-512, eight double lanes per vector with the comparisons in
// opmask registers, with the names of simd_sse2.hpp (see there). The including file is
// built for AVX-512 F, DQ, BW and VL.
//
// The shifts and the rounding are the zero-masking forms under a full mask: the same
// instructions, without the deliberately undefined start value of the plain forms, which
// GCC 12 reports as uninitialised.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace mcn::numeric {
namespace {
namespace simd {

struct avx512 {
  using vd = __m512d;
  using vi = __m512i;
  using mask = __mmask8;
  static constexpr std::size_t WIDTH = 8;
  static constexpr bool MASKED_STEPS = true;  // masked and zero-masking instructions
  static constexpr mask ALL = 0xFF;

  static vd load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, vd v) { _mm512_storeu_pd(p, v); }
  static vd set1(double v) { return _mm512_set1_pd(v); }
  static vi set1_64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
  static vi as_int(vd a) { return _mm512_castpd_si512(a); }
  static vd as_double(vi a) { return _mm512_castsi512_pd(a); }

  static vd add(vd a, vd b) { return _mm512_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm512_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm512_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm512_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm512_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm512_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm512_xor_pd(a, b); }
  // Toward zero, for every value.
  static vd truncate(vd a) {
    return _mm512_maskz_roundscale_pd(ALL, a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  }

  // Ordered comparisons: false in a NaN lane.
  static mask cmp_eq(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ); }
  static mask cmp_lt(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_LT_OQ); }
  static mask cmp_le(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
  static mask cmp_gt(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
  static mask cmp_ge(vd a, vd b) { return _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ); }
  static mask mask_and(mask a, mask b) { return _kand_mask8(a, b); }
  static mask mask_andnot(mask a, mask b) { return _kandn_mask8(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return m; }
  static vi mask_int(mask m) { return _mm512_movm_epi64(m); }  // -1 or 0 per lane
  static vd select(mask m, vd a, vd b) { return _mm512_mask_blend_pd(m, b, a); }
  static vd keep(mask m, vd a) { return _mm512_maskz_mov_pd(m, a); }  // +0.0 where m is clear

  // Whole-lane integer arithmetic, modulo 2^64.
  static vi add64(vi a, vi b) { return _mm512_add_epi64(a, b); }
  static vi sub64(vi a, vi b) { return _mm512_sub_epi64(a, b); }
  static vi and64(vi a, vi b) { return _mm512_and_si512(a, b); }
  static vi or64(vi a, vi b) { return _mm512_or_si512(a, b); }
  static vi xor64(vi a, vi b) { return _mm512_xor_si512(a, b); }
  template <int S>
  static vi shr64(vi a) {  // logical
    return _mm512_maskz_srli_epi64(ALL, a, S);
  }
  template <int S>
  static vi shl64(vi a) {
    return _mm512_maskz_slli_epi64(ALL, a, S);
  }

  static bool all_zero(vd a) {
    return _mm512_test_epi64_mask(_mm512_castpd_si512(a), _mm512_castpd_si512(a)) == 0;
  }
  // Hides a value from the optimiser, so that an operation on it is computed.
  static vd opaque(vd a) {
    asm("" : "+v"(a));
    return a;
  }
};

}  // namespace simd
}  // namespace
}  // namespace mcn::numeric
