// SPDX-License-Identifier: MIT
// The AArch64 part of double_bits.hpp: the operations that depend on the instruction set,
// giving x86-64's results for every input. Included by double_bits.hpp only, after the word
// helpers.
#pragma once

#include <bit>
#include <cstdint>

namespace mcn::numeric {

// Bit operations on the pattern; they raise nothing. The compiler keeps the value in
// whichever register file suits the code around it.
inline double and_bits(double x, std::uint64_t m) noexcept { return from_bits(bits(x) & m); }
// bits(x) | bits(y).
inline double or_bits(double x, double y) noexcept { return from_bits(bits(x) | bits(y)); }
// bits(x) + d modulo 2^64.
inline double add_bits(double x, std::uint64_t d) noexcept { return from_bits(bits(x) + d); }

// Conversion toward zero to a signed 32-bit integer with x86-64's cvttsd2si result for every
// input: NaNs and values outside the int32 range give 0x80000000 (INT32_MIN). fcvtzs
// saturates instead (0x7FFFFFFF above the range, 0 for a NaN), so those inputs are told
// apart on the bits: every |x| >= 2^31 that is not -2^31 itself, and every NaN, has x86's
// answer INT32_MIN, which is also fcvtzs' answer for -2^31. fcvtzs raises what cvttsd2si
// raises: invalid for a NaN or an out-of-range x, inexact for a fraction within the range.
// A plain cast would be undefined for those inputs.
inline constexpr std::uint64_t TWO31_MAGNITUDE_BITS = 0x41E0'0000'0000'0000;  // 2^31
inline std::int32_t truncate_to_int32(double x) noexcept {
  std::int32_t r;
  asm volatile("fcvtzs %w0, %d1" : "=r"(r) : "w"(x));
  constexpr std::uint64_t magnitude_mask = ~(std::uint64_t{1} << 63);
  return (bits(x) & magnitude_mask) >= TWO31_MAGNITUDE_BITS ? INT32_MIN : r;
}
static_assert(std::bit_cast<std::uint64_t>(0x1p31) == TWO31_MAGNITUDE_BITS);

// The correctly rounded square root, by the processor's instruction (no libm call). A
// negative x gives x86-64's default NaN, 0xFFF8000000000000, where fsqrt's is positive.
inline constexpr std::uint64_t X86_DEFAULT_NAN_BITS = 0xFFF8'0000'0000'0000;
inline double sqrt_rounded(double x) noexcept {
  double r;
  asm volatile("fsqrt %d0, %d1" : "=w"(r) : "w"(x));
  // Only an invalid square root makes a NaN of a number: x < 0, negative infinity included.
  const std::uint64_t b = bits(x);
  constexpr std::uint64_t negative_zero = std::uint64_t{1} << 63;
  constexpr std::uint64_t negative_nan_from = 0xFFF0'0000'0000'0001;
  if (b > negative_zero && b < negative_nan_from) return from_bits(X86_DEFAULT_NAN_BITS);
  return r;
}

// a·b for operands that are no NaN, with x86-64's result for the one invalid product, 0·∞:
// its default NaN 0xFFF8000000000000, where fmul's is positive.
inline double product(double a, double b) noexcept {
  const double r = a * b;
  constexpr std::uint64_t magnitude_mask = ~(std::uint64_t{1} << 63);
  constexpr std::uint64_t infinity_bits = 0x7FF0'0000'0000'0000;
  if ((bits(r) & magnitude_mask) > infinity_bits) return from_bits(X86_DEFAULT_NAN_BITS);
  return r;
}

// Hides a value from the optimiser, so that an operation whose result looks known at
// compile time (1.0 * x on a possible signalling NaN, DBL_MAX * DBL_MAX that must raise the
// overflow flag) is still computed at run time.
inline double opaque(double x) noexcept {
  asm volatile("" : "+w"(x));
  return x;
}

// The comparison of x with zero that a floating-point zero test makes, for its flags alone
// (invalid for a signalling NaN; input denormal where the caller's flush-to-zero reads x).
// fcmp is the quiet comparison, as ucomisd is.
inline void compare_for_flags(double x) noexcept {
  asm volatile("fcmp %d0, #0.0" : : "w"(x) : "cc");
}

}  // namespace mcn::numeric
