// SPDX-License-Identifier: MIT
// Word access for IEEE double values: the only place the numeric code reads or writes bits.
//
// hi() is the upper 32 bits (sign, exponent field, top 20 fraction bits), lo() the lower 32.
// The routines test hi() as a signed 32-bit number where their algorithm says so; see
// hi_signed().
#pragma once

#include <bit>
#include <cstdint>

namespace mcn::numeric {

inline constexpr int HI_WORD_SHIFT = 32;  // the high word's place in the whole pattern

constexpr std::uint64_t bits(double x) noexcept { return std::bit_cast<std::uint64_t>(x); }
constexpr double from_bits(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }
constexpr std::uint32_t hi(double x) noexcept {
  return static_cast<std::uint32_t>(bits(x) >> HI_WORD_SHIFT);
}
constexpr std::int32_t hi_signed(double x) noexcept { return static_cast<std::int32_t>(hi(x)); }
constexpr std::uint32_t lo(double x) noexcept { return static_cast<std::uint32_t>(bits(x)); }
constexpr double from_words(std::uint32_t h, std::uint32_t l) noexcept {
  return from_bits(std::uint64_t{h} << HI_WORD_SHIFT | l);
}
constexpr double with_hi(double x, std::uint32_t h) noexcept { return from_words(h, lo(x)); }
constexpr double with_lo(double x, std::uint32_t l) noexcept { return from_words(hi(x), l); }
// x with its low word cleared: at most 21 significant bits, so products of two are exact.
constexpr double clear_lo(double x) noexcept { return with_lo(x, 0); }

}  // namespace mcn::numeric

// and_bits, or_bits and add_bits (bit operations done where the value lives, raising
// nothing), truncate_to_int32, sqrt_rounded, opaque and compare_for_flags: one file per
// instruction set, numeric/<isa>/arch_double_bits.hpp, chosen by the build.
#include "arch_double_bits.hpp"

namespace mcn::numeric {

inline constexpr std::uint64_t HI_WORD_MASK = 0xFFFF'FFFF'0000'0000;  // the high word's bits
// clear_lo(x) computed in the vector register.
inline double clear_lo_fast(double x) noexcept { return and_bits(x, HI_WORD_MASK); }

static_assert(hi(1.0) == 0x3FF0'0000 && lo(1.0) == 0);
static_assert(hi_signed(-1.0) < 0);

// Fields of the high word and of the whole pattern.
inline constexpr std::uint32_t MAGNITUDE_MASK_HI = 0x7FFF'FFFF;   // high word without the sign
inline constexpr std::uint32_t EXP_MASK_HI = 0x7FF0'0000;         // exponent field of the high word
inline constexpr std::uint32_t FRACTION_MASK_HI = 0x000F'FFFF;    // top 20 fraction bits
inline constexpr int EXP_SHIFT_HI = 20;                           // exponent field position in hi
inline constexpr std::uint32_t EXP_UNIT_HI = 1u << EXP_SHIFT_HI;  // one step of the field in hi
inline constexpr std::int32_t EXP_FIELD_MAX = 0x7FF;              // 2047: infinities and NaNs
inline constexpr std::int32_t EXP_BIAS = 1023;                    // the field of 1.0
inline constexpr std::uint64_t SIGN_MASK = 0x8000'0000'0000'0000;
inline constexpr int EXP_SHIFT = EXP_SHIFT_HI + HI_WORD_SHIFT;  // field position in the pattern
inline constexpr std::uint64_t EXP_LOW_BIT = std::uint64_t{1} << EXP_SHIFT;
inline constexpr std::uint64_t FRACTION_MASK = EXP_LOW_BIT - 1;    // all 52 fraction bits
inline constexpr std::uint64_t QUIET_BIT = 0x0008'0000'0000'0000;  // top fraction bit of a NaN

// The 11-bit exponent field of x, sign ignored.
constexpr std::int32_t exponent_field(double x) noexcept {
  return static_cast<std::int32_t>((hi(x) & EXP_MASK_HI) >> EXP_SHIFT_HI);
}
// x with its exponent field replaced by `field` (0..2047); sign and fraction are kept.
constexpr double with_exponent_field(double x, std::int32_t field) noexcept {
  return with_hi(x, (hi(x) & ~EXP_MASK_HI) | static_cast<std::uint32_t>(field) << EXP_SHIFT_HI);
}
// |x| by clearing the sign bit: exact for every input, NaNs keep their payload.
constexpr double magnitude(double x) noexcept { return from_bits(bits(x) & ~SIGN_MASK); }
constexpr bool is_nan(double x) noexcept {
  return (bits(x) & ~SIGN_MASK) > (std::uint64_t{EXP_MASK_HI} << 32);
}
// A subnormal x, of either sign (not zero): the numbers DAZ reads as zero.
constexpr bool is_subnormal(double x) noexcept {
  return (bits(x) & ~SIGN_MASK) - 1 < EXP_LOW_BIT - 1;
}
// A NaN with its quiet bit set, sign and payload kept: what x86-64 arithmetic makes of it.
// Done on the bits so that the result does not depend on how the compiler treats NaNs.
constexpr double quieted(double nan) noexcept { return from_bits(bits(nan) | QUIET_BIT); }

static_assert(exponent_field(1.0) == 0x3FF && exponent_field(-0.0) == 0);
static_assert(with_exponent_field(-1.5, 0x400) == -3.0);
static_assert(is_nan(from_bits(0x7FF0'0000'0000'0001)) &&
              !is_nan(from_bits(0xFFF0'0000'0000'0000)));
static_assert(bits(quieted(from_bits(0xFFF0'0000'0000'0001))) == 0xFFF8'0000'0000'0001);
static_assert(is_subnormal(from_bits(0x8000'0000'0000'0001)) &&
              is_subnormal(from_bits(0x000F'FFFF'FFFF'FFFF)) && !is_subnormal(0.0) &&
              !is_subnormal(-0.0) && !is_subnormal(from_bits(0x0010'0000'0000'0000)));

}  // namespace mcn::numeric
