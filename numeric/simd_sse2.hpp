// SPDX-License-Identifier: MIT
// The vector operations on SSE2, two double lanes per vector: the vocabulary that the
// kernels of power_array and log_array are written over, for the baseline every x86-64
// processor runs. simd_avx2.hpp and simd_avx512.hpp give the same names for their widths.
//
// vd holds double lanes, vi the same lanes as 64-bit integers (as_int and as_double only
// reinterpret, no instruction), mask the result of a comparison. What only one kernel needs
// is kept beside that kernel. Only for inclusion by the per-instruction-set files:
// everything here has internal linkage, so each file gets its own copy compiled for its own
// instruction set and no copy can be chosen for another file by the linker.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace mcn::numeric {
namespace {
namespace simd {

struct sse2 {
  using vd = __m128d;
  using vi = __m128i;
  using mask = __m128d;  // all ones or all zeros per lane
  static constexpr std::size_t WIDTH = 2;
  static constexpr bool MASKED_STEPS = false;  // no masked or zero-masking instructions

  static vd load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, vd v) { _mm_storeu_pd(p, v); }
  static vd set1(double v) { return _mm_set1_pd(v); }
  static vi set1_64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  static vi as_int(vd a) { return _mm_castpd_si128(a); }
  static vd as_double(vi a) { return _mm_castsi128_pd(a); }

  static vd add(vd a, vd b) { return _mm_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm_mul_pd(a, b); }
  static vd div(vd a, vd b) { return _mm_div_pd(a, b); }
  static vd and_(vd a, vd b) { return _mm_and_pd(a, b); }
  static vd or_(vd a, vd b) { return _mm_or_pd(a, b); }
  static vd xor_(vd a, vd b) { return _mm_xor_pd(a, b); }
  // Toward zero, exact within the int32 range; other values give -2147483648.0.
  static vd truncate(vd a) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(a)); }

  // Ordered comparisons: false in a NaN lane.
  static mask cmp_eq(vd a, vd b) { return _mm_cmpeq_pd(a, b); }
  static mask cmp_lt(vd a, vd b) { return _mm_cmplt_pd(a, b); }
  static mask cmp_le(vd a, vd b) { return _mm_cmple_pd(a, b); }
  static mask cmp_gt(vd a, vd b) { return _mm_cmpgt_pd(a, b); }
  static mask cmp_ge(vd a, vd b) { return _mm_cmpge_pd(a, b); }
  static mask mask_and(mask a, mask b) { return _mm_and_pd(a, b); }
  static mask mask_andnot(mask a, mask b) { return _mm_andnot_pd(a, b); }  // ~a & b
  static unsigned lane_bits(mask m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
  static vi mask_int(mask m) { return _mm_castpd_si128(m); }  // -1 or 0 per lane
  static vd select(mask m, vd a, vd b) { return _mm_or_pd(_mm_and_pd(m, a), _mm_andnot_pd(m, b)); }
  static vd keep(mask m, vd a) { return _mm_and_pd(m, a); }  // +0.0 where m is clear

  // Whole-lane integer arithmetic, modulo 2^64.
  static vi add64(vi a, vi b) { return _mm_add_epi64(a, b); }
  static vi sub64(vi a, vi b) { return _mm_sub_epi64(a, b); }
  static vi and64(vi a, vi b) { return _mm_and_si128(a, b); }
  static vi or64(vi a, vi b) { return _mm_or_si128(a, b); }
  static vi xor64(vi a, vi b) { return _mm_xor_si128(a, b); }
  template <int S>
  static vi shr64(vi a) {  // logical
    return _mm_srli_epi64(a, S);
  }
  template <int S>
  static vi shl64(vi a) {
    return _mm_slli_epi64(a, S);
  }

  static bool all_zero(vd a) {
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castpd_si128(a), _mm_setzero_si128())) == 0xFFFF;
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
