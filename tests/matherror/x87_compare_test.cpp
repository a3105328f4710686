// SPDX-License-Identifier: MIT
// The long-double sign tests of the dispatcher against the processor's own comparison: each
// 80-bit encoding class, canonical or not, of either sign, is loaded into the x87 unit and
// compared with zero there. Only this test uses long double, where the compiler's long
// double is the x87 format (GCC on x86-64, natively and for mingw-w64).
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

#include "matherror/records.hpp"
#include "matherror/value_traits.hpp"

namespace mcn::matherror {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64 && sizeof(long double) == 16,
              "long double is the x87 80-bit format in a 16-byte slot");

using detail::x87_traits;

struct hardware_answer {
  bool below, above, equal;
};

// The words go through volatile, so the compiler cannot fold the comparison (its own
// constant folding normalises non-canonical encodings); the value is loaded with fld and
// compared by the processor at run time.
[[gnu::noinline]] hardware_answer compare_on_the_processor(x87_extended v) {
  volatile std::uint64_t significand = v.significand;
  volatile std::uint16_t sign_exponent = v.sign_exponent;
  std::array<unsigned char, sizeof(long double)> slot{};
  const std::uint64_t sig = significand;
  const std::uint16_t se = sign_exponent;
  std::memcpy(slot.data(), &sig, sizeof sig);
  std::memcpy(slot.data() + sizeof sig, &se, sizeof se);
  const auto value = std::bit_cast<long double>(slot);
  volatile long double zero = 0.0L;
  const bool below = value < zero;
  const bool above = value > zero;
  const bool equal = value == zero;
  return {below, above, equal};
}

struct encoding {
  std::uint64_t significand;
  std::uint16_t exponent_field;  // the sign is added by the test
  const char* what;
};

constexpr std::uint64_t J = 0x8000'0000'0000'0000;  // the explicit integer bit
constexpr std::uint16_t EXP_MAX = 0x7FFF;

// clang-format off
constexpr encoding encodings[] = {
    {0, 0, "zero"},
    {1, 0, "least denormal"},
    {J - 1, 0, "largest denormal"},
    {J, 0, "pseudo-denormal, integer bit alone: 2^-16382"},
    {J | 1, 0, "pseudo-denormal with a fraction"},
    {~std::uint64_t{0}, 0, "largest pseudo-denormal"},
    {J, 1, "least normal"},
    {J, 0x3FFF, "one"},
    {~std::uint64_t{0}, 0x7FFE, "largest normal"},
    {0, 1, "unnormal with an empty significand (pseudo-zero)"},
    {J - 1, 1, "unnormal in the least binade"},
    {0x4000'0000'0000'0000, 0x3FFF, "unnormal near one"},
    {1, 0x7FFE, "unnormal in the largest binade"},
    {J, EXP_MAX, "infinity"},
    {0, EXP_MAX, "pseudo-infinity"},
    {1, EXP_MAX, "pseudo-NaN, least payload"},
    {0x4000'0000'0000'0000, EXP_MAX, "pseudo-NaN, quiet bit set"},
    {J | 1, EXP_MAX, "signalling NaN"},
    {0xC000'0000'0000'0000, EXP_MAX, "quiet NaN (with the sign: the real indefinite)"},
};
// clang-format on

TEST(X87Compare, SignTestsMatchTheProcessorForEveryEncoding) {
  for (const encoding& e : encodings) {
    for (const std::uint16_t sign : {std::uint16_t{0}, x87_traits::SIGN_BIT}) {
      const x87_extended v{e.significand, static_cast<std::uint16_t>(e.exponent_field | sign)};
      SCOPED_TRACE(::testing::Message() << (sign != 0 ? "-" : "+") << e.what << ": " << std::hex
                                        << v.sign_exponent << " " << v.significand);
      const hardware_answer hw = compare_on_the_processor(v);
      EXPECT_EQ(x87_traits::below_zero(v), hw.below);
      EXPECT_EQ(x87_traits::above_zero(v), hw.above);
      EXPECT_EQ(x87_traits::is_zero(v), hw.equal);
      EXPECT_EQ(x87_traits::is_unordered(v), !hw.below && !hw.above && !hw.equal);
    }
  }
}

}  // namespace
}  // namespace mcn::matherror
