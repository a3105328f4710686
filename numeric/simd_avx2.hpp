// SPDX-License-Identifier: MIT
// The vector operations on AVX2, four double lanes per vector, with the names of
// simd_sse2.hpp (see there). The including file is built with -mavx2; FMA, which only the
// log kernel uses, is kept beside it.
#pragma once

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

namespace mcn::numeric {
namespace {
namespace simd {

struct avx2 {
  using vd = __m256d;
  using vi = __m256i;
  using mask = __m256d;  // all ones or all zeros per lane
  static constexpr std::size_t WIDTH = 4;
  static constexpr bool MASKED_STEPS = false;  // no masked or zero-masking instructions

  static vd load(const double* p) { return _mm256_loadu_pd(p); }
  static void store(double* p, vd v) { _mm256_storeu_pd(p, v); }
  static vd set1(double v) { return _mm256_set1_pd(v); }
  static vi set1_64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
  static vi as_int(vd a) { return _mm256_castpd_si256(a); }
  static vd as_double(vi a) { return _mm256_castsi256_pd(a); }

  static vd add(vd a, vd b) { return _mm256_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm256_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm256_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm256_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm256_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm256_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm256_xor_pd(a, b); }
  // Toward zero, for every value.
  static vd truncate(vd a) { return _mm256_round_pd(a, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC); }

  // Ordered comparisons: false in a NaN lane.
  static mask cmp_eq(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_EQ_OQ); }
  static mask cmp_lt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
  static mask cmp_le(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
  static mask cmp_gt(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
  static mask cmp_ge(vd a, vd b) { return _mm256_cmp_pd(a, b, _CMP_GE_OQ); }
  static mask mask_and(mask a, mask b) { return _mm256_and_pd(a, b); }
  static mask mask_andnot(mask a, mask b) { return _mm256_andnot_pd(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return static_cast<unsigned>(_mm256_movemask_pd(m)); }
  static vi mask_int(mask m) { return _mm256_castpd_si256(m); }  // -1 or 0 per lane
  static vd select(mask m, vd a, vd b) { return _mm256_blendv_pd(b, a, m); }
  static vd keep(mask m, vd a) { return _mm256_and_pd(m, a); }  // +0.0 where m is clear

  // Whole-lane integer arithmetic, modulo 2^64.
  static vi add64(vi a, vi b) { return _mm256_add_epi64(a, b); }
  static vi sub64(vi a, vi b) { return _mm256_sub_epi64(a, b); }
  static vi and64(vi a, vi b) { return _mm256_and_si256(a, b); }
  static vi or64(vi a, vi b) { return _mm256_or_si256(a, b); }
  static vi xor64(vi a, vi b) { return _mm256_xor_si256(a, b); }
  template <int S>
  static vi shr64(vi a) {  // logical
    return _mm256_srli_epi64(a, S);
  }
  template <int S>
  static vi shl64(vi a) {
    return _mm256_slli_epi64(a, S);
  }

  static bool all_zero(vd a) {
    return _mm256_testz_si256(_mm256_castpd_si256(a), _mm256_castpd_si256(a)) != 0;
  }
  // Hides a value from the optimiser, so that an operation on it is computed.
  static vd opaque(vd a) {
    asm("" : "+x"(a));
    return a;
  }
};

}  // namespace simd
}  // namespace
}  // namespace mcn::numeric
