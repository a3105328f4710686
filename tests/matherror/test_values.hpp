// SPDX-License-Identifier: MIT
// Test values in all three precisions, caller slots with guard bytes, the hook log and a
// guard that restores the mode word.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "matherror/error_table.hpp"
#include "matherror/math_error_support.hpp"

namespace mcn::test {

using matherror::precision;

// One value as float bits, double bits and x87 words.
struct value_bits {
  std::uint32_t f32;
  std::uint64_t f64;
  std::uint16_t f80_sign_exponent;
  std::uint64_t f80_significand;
};

// clang-format off
inline constexpr value_bits POS_INF    {0x7F80'0000, 0x7FF0'0000'0000'0000, 0x7FFF, 0x8000'0000'0000'0000};
inline constexpr value_bits NEG_INF    {0xFF80'0000, 0xFFF0'0000'0000'0000, 0xFFFF, 0x8000'0000'0000'0000};
inline constexpr value_bits POS_FLT_MAX{0x7F7F'FFFF, 0x47EF'FFFF'E000'0000, 0x407E, 0xFFFF'FF00'0000'0000};
inline constexpr value_bits NEG_FLT_MAX{0xFF7F'FFFF, 0xC7EF'FFFF'E000'0000, 0xC07E, 0xFFFF'FF00'0000'0000};
inline constexpr value_bits POS_ZERO   {0x0000'0000, 0x0000'0000'0000'0000, 0x0000, 0x0000'0000'0000'0000};
inline constexpr value_bits NEG_ZERO   {0x8000'0000, 0x8000'0000'0000'0000, 0x8000, 0x0000'0000'0000'0000};
inline constexpr value_bits ONE        {0x3F80'0000, 0x3FF0'0000'0000'0000, 0x3FFF, 0x8000'0000'0000'0000};
inline constexpr value_bits HALF       {0x3F00'0000, 0x3FE0'0000'0000'0000, 0x3FFE, 0x8000'0000'0000'0000};
inline constexpr value_bits THREE      {0x4040'0000, 0x4008'0000'0000'0000, 0x4000, 0xC000'0000'0000'0000};
inline constexpr value_bits SEVEN      {0x40E0'0000, 0x401C'0000'0000'0000, 0x4001, 0xE000'0000'0000'0000};
inline constexpr value_bits MINUS_TWO  {0xC000'0000, 0xC000'0000'0000'0000, 0xC000, 0x8000'0000'0000'0000};
inline constexpr value_bits MINUS_FIVE {0xC0A0'0000, 0xC014'0000'0000'0000, 0xC001, 0xA000'0000'0000'0000};
// The least negative subnormal: below zero, however small.
inline constexpr value_bits NEG_TINY   {0x8000'0001, 0x8000'0000'0000'0001, 0x8000, 0x0000'0000'0000'0001};
inline constexpr value_bits QNAN       {0x7FC0'0000, 0x7FF8'0000'0000'0000, 0x7FFF, 0xC000'0000'0000'0000};
// The default NaN of 0 * inf: sign bit set, yet not below zero.
inline constexpr value_bits DEFAULT_NAN{0xFFC0'0000, 0xFFF8'0000'0000'0000, 0xFFFF, 0xC000'0000'0000'0000};
// Signalling NaNs with a payload: any arithmetic on the way would quiet them.
inline constexpr value_bits SNAN       {0x7FA0'0001, 0x7FF4'0000'0000'0001, 0x7FFF, 0xA000'0000'0000'0001};
// clang-format on

// A value as one precision sees it: the float or double bits in `word`, or the x87 words.
struct raw_value {
  std::uint64_t word;
  std::uint16_t sign_exponent;
  bool operator==(const raw_value&) const = default;
};

constexpr raw_value project(const value_bits& v, precision p) {
  switch (p) {
    case precision::f32:
      return {v.f32, 0};
    case precision::f64:
      return {v.f64, 0};
    case precision::f80:
      return {v.f80_significand, v.f80_sign_exponent};
    case precision::untyped:
      break;
  }
  return {0, 0};
}

constexpr std::size_t width_of(precision p) {
  return p == precision::f32 ? 4 : p == precision::f64 ? 8 : p == precision::f80 ? 10 : 0;
}

inline std::string describe(const raw_value& v, precision p) {
  char text[48];
  if (p == precision::f80)
    std::snprintf(text, sizeof text, "0x%04x:%016llx", v.sign_exponent,
                  static_cast<unsigned long long>(v.word));
  else
    std::snprintf(text, sizeof text, p == precision::f32 ? "0x%08llx" : "0x%016llx",
                  static_cast<unsigned long long>(v.word));
  return text;
}

// Reads a value of precision p from memory laid out as the caller's slot (little-endian).
inline raw_value read_raw(const void* p, precision prec) {
  const auto* b = static_cast<const unsigned char*>(p);
  std::uint64_t word = 0;
  const std::size_t n = prec == precision::f32 ? 4 : 8;
  for (std::size_t i = 0; i < n; ++i) word |= std::uint64_t{b[i]} << (8 * i);
  const std::uint16_t se =
      prec == precision::f80 ? static_cast<std::uint16_t>(b[8] | b[9] << 8) : std::uint16_t{0};
  return {word, se};
}

inline void write_raw(void* p, precision prec, const value_bits& v) {
  const raw_value r = project(v, prec);
  auto* b = static_cast<unsigned char*>(p);
  const std::size_t n = prec == precision::f32 ? 4 : 8;
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(r.word >> (8 * i));
  if (prec == precision::f80) {
    b[8] = static_cast<unsigned char>(r.sign_exponent);
    b[9] = static_cast<unsigned char>(r.sign_exponent >> 8);
  }
}

inline constexpr unsigned char GUARD_BYTE = 0xA5;

// A caller's value slot: 16 bytes, the value in the first 4, 8 or 10, guard bytes after it.
struct alignas(16) slot {
  std::array<unsigned char, 16> bytes;

  slot(precision p, const value_bits& v) : prec(p) {
    bytes.fill(GUARD_BYTE);
    write_raw(bytes.data(), p, v);
  }
  void* data() { return bytes.data(); }
  raw_value value() const { return read_raw(bytes.data(), prec); }
  // True when every byte past the value's width still holds the guard.
  bool guard_intact() const {
    for (std::size_t i = width_of(prec); i < bytes.size(); ++i)
      if (bytes[i] != GUARD_BYTE) return false;
    return true;
  }
  precision prec;
};

inline ::testing::AssertionResult holds(const slot& s, const value_bits& want) {
  const raw_value got = s.value();
  const raw_value expected = project(want, s.prec);
  if (got != expected)
    return ::testing::AssertionFailure()
           << "got " << describe(got, s.prec) << ", want " << describe(expected, s.prec);
  if (!s.guard_intact()) return ::testing::AssertionFailure() << "bytes past the value written";
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult same_value(const raw_value& got, const value_bits& want,
                                             precision p) {
  const raw_value expected = project(want, p);
  if (got == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "got " << describe(got, p) << ", want " << describe(expected, p);
}

// Sets lib_version_mode for one scope and puts the old value back.
class mode_guard {
 public:
  explicit mode_guard(std::int32_t mode) : saved_(matherror::lib_version_mode) {
    matherror::lib_version_mode = mode;
  }
  ~mode_guard() { matherror::lib_version_mode = saved_; }
  mode_guard(const mode_guard&) = delete;
  mode_guard& operator=(const mode_guard&) = delete;

 private:
  std::int32_t saved_;
};

}  // namespace mcn::test
