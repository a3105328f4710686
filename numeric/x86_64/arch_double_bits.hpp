// SPDX-License-Identifier: MIT
// The x86-64 (SSE2) part of double_bits.hpp: the operations that depend on the instruction
// set. Included by double_bits.hpp only, after the word helpers.
#pragma once

#include <emmintrin.h>

#include <cstdint>

namespace mcn::numeric {

// The same bit operations done in the value's vector register: one andpd, orpd or paddq
// instead of a round trip through an integer register, which costs several cycles each
// way. They are one instruction of inline assembly on the scalar register because the
// intrinsics take a whole vector, and GCC clears the upper lane of a double entering one:
// another instruction and cycle on the dependency chain. The upper lane is left as it is
// (these are bit operations, they raise nothing). Not constexpr: the hot paths use them,
// constant expressions the word helpers.
inline __m128d as_mask(std::uint64_t m) noexcept {
  return _mm_castsi128_pd(_mm_set_epi64x(0, static_cast<long long>(m)));
}
inline double and_bits(double x, std::uint64_t m) noexcept {
  asm("andpd %1, %0" : "+x"(x) : "x"(as_mask(m)));
  return x;
}
// bits(x) | bits(y).
inline double or_bits(double x, double y) noexcept {
  asm("orpd %1, %0" : "+x"(x) : "x"(y));
  return x;
}
// bits(x) + d modulo 2^64.
inline double add_bits(double x, std::uint64_t d) noexcept {
  asm("paddq %1, %0" : "+x"(x) : "x"(_mm_set_epi64x(0, static_cast<long long>(d))));
  return x;
}
// Conversion toward zero to a signed 32-bit integer, defined for every input: NaNs and
// values outside the int32 range give 0x80000000 (INT32_MIN), as cvttsd2si does. A plain
// cast would be undefined for those inputs.
inline std::int32_t truncate_to_int32(double x) noexcept { return _mm_cvttsd_si32(_mm_set_sd(x)); }

// The correctly rounded square root, by the processor's instruction (no libm call).
inline double sqrt_rounded(double x) noexcept {
  return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(x)));
}

// a·b for operands that are no NaN; the invalid product 0·∞ gives the processor's default
// NaN, 0xFFF8000000000000, which the other instruction sets reproduce.
inline double product(double a, double b) noexcept { return a * b; }

// Hides a value from the optimiser, so that an operation whose result looks known at
// compile time (1.0 * x on a possible signalling NaN, DBL_MAX * DBL_MAX that must raise the
// overflow flag) is still computed at run time.
inline double opaque(double x) noexcept {
  asm volatile("" : "+x"(x));
  return x;
}

// The comparison of x with zero that a floating-point zero test makes, for its flags alone
// (invalid for a signalling NaN, denormal for a subnormal x).
inline void compare_for_flags(double x) noexcept {
  asm volatile("ucomisd %1, %0" : : "x"(x), "x"(0.0) : "cc");
}

}  // namespace mcn::numeric
