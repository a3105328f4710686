// SPDX-License-Identifier: MIT
// The three value formats of the dispatcher: how a value is read from and written to the
// caller's slot, the substitute constants, and the sign tests of the choices by sign.
//
// Values move bit for bit: float and double through their own type (a load and a store,
// no arithmetic, so signalling NaNs and payloads survive), x87 values as their two words,
// exactly 10 bytes; the 6 padding bytes of a 16-byte slot are never read or written.
#pragma once

#include <bit>
#include <cstdint>

#include "matherror/records.hpp"

namespace mcn::matherror::detail {

// The magnitudes a substitute can have; the sign is chosen separately.
enum class magnitude : std::uint8_t { inf, flt_max, zero, one };

template <class V>
struct value_traits;

// float and double: the value type itself, and its bits in an unsigned word of its width.
template <class V, class Bits, Bits InfBits, Bits FltMaxBits>
struct ieee_traits {
  static constexpr Bits SIGN_BIT = Bits{1} << (sizeof(Bits) * 8 - 1);
  static constexpr Bits INF_BITS = InfBits;         // +inf
  static constexpr Bits FLT_MAX_BITS = FltMaxBits;  // FLT_MAX in this format
  static constexpr Bits ONE_BITS = std::bit_cast<Bits>(V{1});

  static V load(const void* p) noexcept { return *static_cast<const V*>(p); }
  static void store(void* p, V v) noexcept { *static_cast<V*>(p) = v; }

  static constexpr V make(magnitude m, bool negative) noexcept {
    const Bits b = m == magnitude::inf       ? INF_BITS
                   : m == magnitude::flt_max ? FLT_MAX_BITS
                   : m == magnitude::one     ? ONE_BITS
                                             : Bits{0};
    return std::bit_cast<V>(negative ? static_cast<Bits>(b | SIGN_BIT) : b);
  }
  // Ordered comparisons: false for a NaN, and -0 is neither below nor above zero.
  static bool below_zero(V v) noexcept { return v < V{0}; }
  static bool above_zero(V v) noexcept { return v > V{0}; }
};

// FLT_MAX is 3.40282347e+38; in double it is that value widened exactly,
// 3.4028234663852886e+38, not the largest double.
template <>
struct value_traits<float> : ieee_traits<float, std::uint32_t, 0x7F80'0000, 0x7F7F'FFFF> {};
template <>
struct value_traits<double>
    : ieee_traits<double, std::uint64_t, 0x7FF0'0000'0000'0000, 0x47EF'FFFF'E000'0000> {};

static_assert(value_traits<float>::SIGN_BIT == 0x8000'0000 &&
              value_traits<float>::ONE_BITS == 0x3F80'0000);
static_assert(value_traits<double>::SIGN_BIT == 0x8000'0000'0000'0000 &&
              value_traits<double>::ONE_BITS == 0x3FF0'0000'0000'0000);
static_assert(std::bit_cast<std::uint64_t>(static_cast<double>(std::bit_cast<float>(
                  value_traits<float>::FLT_MAX_BITS))) == value_traits<double>::FLT_MAX_BITS,
              "the double FLT_MAX is the float one widened exactly");

template <>
struct value_traits<x87_extended> {
  static constexpr std::uint16_t SIGN_BIT = 0x8000;
  static constexpr std::uint16_t EXP_MASK = 0x7FFF;                    // 15-bit exponent field
  static constexpr std::uint16_t EXP_BIAS = 0x3FFF;                    // 16383
  static constexpr std::uint64_t INTEGER_BIT = 0x8000'0000'0000'0000;  // explicit leading 1
  static constexpr std::uint64_t FRACTION_MASK = 0x7FFF'FFFF'FFFF'FFFF;

  // Reads the two words through the slot's own fields, so the padding is not touched.
  static x87_extended load(const void* p) noexcept {
    const auto* slot = static_cast<const x87_extended*>(p);
    return {slot->significand, slot->sign_exponent};
  }
  static void store(void* p, x87_extended v) noexcept {
    auto* slot = static_cast<x87_extended*>(p);
    slot->significand = v.significand;
    slot->sign_exponent = v.sign_exponent;
  }

  static constexpr x87_extended make(magnitude m, bool negative) noexcept {
    x87_extended v{};
    switch (m) {
      case magnitude::inf:
        v = {INTEGER_BIT, EXP_MASK};
        break;
      case magnitude::flt_max:
        v = widen(std::bit_cast<float>(value_traits<float>::FLT_MAX_BITS));
        break;
      case magnitude::one:
        v = {INTEGER_BIT, EXP_BIAS};
        break;
      case magnitude::zero:
        break;
    }
    if (negative) v.sign_exponent = static_cast<std::uint16_t>(v.sign_exponent | SIGN_BIT);
    return v;
  }

  // A normal float widened exactly: the 24-bit significand moves to the top of the 64-bit
  // one with its leading 1 made explicit, the exponent is rebiased.
  static constexpr x87_extended widen(float f) noexcept {
    constexpr int FLOAT_FRACTION_BITS = 23;
    constexpr std::uint32_t FLOAT_EXP_MASK = 0xFF;
    constexpr std::uint32_t FLOAT_BIAS = 127;
    constexpr std::uint32_t FLOAT_FRACTION_MASK = 0x7F'FFFF;
    constexpr int SHIFT_TO_TOP = 63 - FLOAT_FRACTION_BITS;  // 40
    const std::uint32_t b = std::bit_cast<std::uint32_t>(f);
    const std::uint32_t exp = (b >> FLOAT_FRACTION_BITS) & FLOAT_EXP_MASK;
    const std::uint64_t sig =
        std::uint64_t{(b & FLOAT_FRACTION_MASK) | (1u << FLOAT_FRACTION_BITS)};
    const auto sign =
        static_cast<std::uint16_t>((b & value_traits<float>::SIGN_BIT) != 0 ? SIGN_BIT : 0);
    return {sig << SHIFT_TO_TOP, static_cast<std::uint16_t>(sign | (exp - FLOAT_BIAS + EXP_BIAS))};
  }

  // The sign tests decide from the words as the processor's ordered comparison (fcomi)
  // does. It rejects the encodings the 80-bit format leaves unsupported, an exponent field
  // other than 0 with the integer bit clear (unnormals, pseudo-infinities, pseudo-NaNs), as
  // invalid operands: like a NaN, they are neither below nor above zero. A pseudo-denormal
  // (exponent field 0, integer bit set) is valid and compares as the number it denotes,
  // never zero. Neither zero is below or above zero.
  static constexpr bool is_unsupported(x87_extended v) noexcept {
    return (v.sign_exponent & EXP_MASK) != 0 && (v.significand & INTEGER_BIT) == 0;
  }
  static constexpr bool is_nan(x87_extended v) noexcept {
    return (v.sign_exponent & EXP_MASK) == EXP_MASK && (v.significand & FRACTION_MASK) != 0;
  }
  static constexpr bool is_unordered(x87_extended v) noexcept {
    return is_unsupported(v) || is_nan(v);
  }
  static constexpr bool is_zero(x87_extended v) noexcept {
    return (v.sign_exponent & EXP_MASK) == 0 && v.significand == 0;
  }
  static constexpr bool below_zero(x87_extended v) noexcept {
    return (v.sign_exponent & SIGN_BIT) != 0 && !is_unordered(v) && !is_zero(v);
  }
  static constexpr bool above_zero(x87_extended v) noexcept {
    return (v.sign_exponent & SIGN_BIT) == 0 && !is_unordered(v) && !is_zero(v);
  }
};

using x87_traits = value_traits<x87_extended>;
static_assert(x87_traits::make(magnitude::flt_max, false) ==
              x87_extended{0xFFFF'FF00'0000'0000, 0x407E});  // +FLT_MAX, 2^127 * (2 - 2^-23)
static_assert(x87_traits::make(magnitude::flt_max, true) ==
              x87_extended{0xFFFF'FF00'0000'0000, 0xC07E});
static_assert(x87_traits::make(magnitude::inf, true) ==
              x87_extended{0x8000'0000'0000'0000, 0xFFFF});
static_assert(x87_traits::make(magnitude::one, false) ==
              x87_extended{0x8000'0000'0000'0000, 0x3FFF});
static_assert(x87_traits::make(magnitude::zero, true) == x87_extended{0, 0x8000});
static_assert(!x87_traits::below_zero({0xC000'0000'0000'0000, 0xFFFF}));  // -NaN
static_assert(x87_traits::below_zero({0x8000'0000'0000'0000, 0xFFFF}));   // -inf
static_assert(!x87_traits::below_zero({0, 0x8000}));                      // -0
static_assert(x87_traits::below_zero({1, 0x8000}));                       // least -denormal
static_assert(!x87_traits::above_zero({0x4000'0000'0000'0000, 0x7FFF}));  // pseudo-NaN
static_assert(!x87_traits::below_zero({0, 0xFFFF}));                      // -pseudo-infinity
static_assert(!x87_traits::below_zero({0x4000'0000'0000'0000, 0xBFFF}));  // -unnormal
static_assert(x87_traits::below_zero({0x8000'0000'0000'0000, 0x8000}));   // -pseudo-denormal

}  // namespace mcn::matherror::detail
