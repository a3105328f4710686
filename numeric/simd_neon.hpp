// SPDX-License-Identifier: MIT
// The vector operations on AArch64's Advanced SIMD (NEON), two double lanes per vector, with
// the names of simd_sse2.hpp (see there): the baseline every AArch64 processor runs.
//
// A comparison gives all ones or all zeros per 64-bit lane, as on SSE2, so a mask is an
// integer vector and mask_int is no instruction; select is one bit select. GCC writes the
// arithmetic intrinsics as the C++ operators, which the build's -ffp-contract=off keeps
// from fusing into a multiply-add (the no-FMA audit disassembles the objects).
#pragma once

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace mcn::numeric {
namespace {
namespace simd {

struct neon {
  using vd = float64x2_t;
  using vi = uint64x2_t;
  using mask = uint64x2_t;  // all ones or all zeros per lane
  static constexpr std::size_t WIDTH = 2;
  static constexpr bool MASKED_STEPS = false;  // no masked or zero-masking instructions

  static vd load(const double* p) { return vld1q_f64(p); }
  static void store(double* p, vd v) { vst1q_f64(p, v); }
  static vd set1(double v) { return vdupq_n_f64(v); }
  static vi set1_64(std::uint64_t v) { return vdupq_n_u64(v); }
  static vi as_int(vd a) { return vreinterpretq_u64_f64(a); }
  static vd as_double(vi a) { return vreinterpretq_f64_u64(a); }

  static vd add(vd a, vd b) { return vaddq_f64(a, b); }
  static vd sub(vd a, vd b) { return vsubq_f64(a, b); }
  static vd mul(vd a, vd b) { return vmulq_f64(a, b); }
  static vd div(vd a, vd b) { return vdivq_f64(a, b); }
  static vd and_(vd a, vd b) { return as_double(vandq_u64(as_int(a), as_int(b))); }
  static vd or_(vd a, vd b) { return as_double(vorrq_u64(as_int(a), as_int(b))); }
  static vd xor_(vd a, vd b) { return as_double(veorq_u64(as_int(a), as_int(b))); }
  // Toward zero, for every value (frintz).
  static vd truncate(vd a) { return vrndq_f64(a); }

  // Ordered comparisons: false in a NaN lane.
  static mask cmp_eq(vd a, vd b) { return vceqq_f64(a, b); }
  static mask cmp_lt(vd a, vd b) { return vcltq_f64(a, b); }
  static mask cmp_le(vd a, vd b) { return vcleq_f64(a, b); }
  static mask cmp_gt(vd a, vd b) { return vcgtq_f64(a, b); }
  static mask cmp_ge(vd a, vd b) { return vcgeq_f64(a, b); }
  static mask mask_and(mask a, mask b) { return vandq_u64(a, b); }
  static mask mask_andnot(mask a, mask b) { return vbicq_u64(b, a); }  // ~a & b
  // Bit l set where lane l is set: each lane keeps its own bit, and one pairwise addition
  // brings both into one register.
  static unsigned lane_bits(mask m) {
    const uint64x2_t lane_bit = vcombine_u64(vcreate_u64(1), vcreate_u64(2));
    return static_cast<unsigned>(vaddvq_u64(vandq_u64(m, lane_bit)));
  }
  static vi mask_int(mask m) { return m; }  // -1 or 0 per lane
  static vd select(mask m, vd a, vd b) { return vbslq_f64(m, a, b); }
  static vd keep(mask m, vd a) {
    return as_double(vandq_u64(m, as_int(a)));
  }  // +0.0 where m is clear

  // Whole-lane integer arithmetic, modulo 2^64.
  static vi add64(vi a, vi b) { return vaddq_u64(a, b); }
  static vi sub64(vi a, vi b) { return vsubq_u64(a, b); }
  static vi and64(vi a, vi b) { return vandq_u64(a, b); }
  static vi or64(vi a, vi b) { return vorrq_u64(a, b); }
  static vi xor64(vi a, vi b) { return veorq_u64(a, b); }
  template <int S>
  static vi shr64(vi a) {  // logical
    return vshrq_n_u64(a, S);
  }
  template <int S>
  static vi shl64(vi a) {
    return vshlq_n_u64(a, S);
  }

  static bool all_zero(vd a) { return vmaxvq_u32(vreinterpretq_u32_f64(a)) == 0; }
  // Hides a value from the optimiser, so that an operation on it is computed.
  static vd opaque(vd a) {
    asm("" : "+w"(a));
    return a;
  }
};

}  // namespace simd
}  // namespace
}  // namespace mcn::numeric
