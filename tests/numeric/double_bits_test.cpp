// SPDX-License-Identifier: MIT
// The conversions the numeric code relies on being defined for every input.
#include "numeric/double_bits.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "numeric/landmark_bits.hpp"
#include "support/bits.hpp"

namespace mcn::numeric {
namespace {

using test::as_double;

TEST(DoubleBits, TruncateToInt32IsDefinedEverywhere) {
  constexpr std::int32_t INDEFINITE = INT32_MIN;  // cvttsd2si's answer out of range
  struct {
    std::uint64_t x;
    std::int32_t want;
    const char* why;
  } const cases[] = {
      {0x41DF'FFFF'FFC0'0000, INT32_MAX, "2147483647.0"},
      {0xC1E0'0000'0000'0000, INT32_MIN, "-2147483648.0 is in range"},
      {0x41E0'0000'0000'0000, INDEFINITE, "2147483648.0 is not"},
      {0xC1E0'0000'0010'0000, INDEFINITE, "just below -2147483648.0 (-2147483648.5)"},
      {0x41DF'FFFF'FFE0'0000, INT32_MAX, "2147483647.5 truncates"},
      {0x4005'CCCC'CCCC'CCCD, 2, "2.7 toward zero"},
      {0xC005'CCCC'CCCC'CCCD, -2, "-2.7 toward zero"},
      {0x8000'0000'0000'0000, 0, "-0"},
      {POS_INF_BITS, INDEFINITE, "+infinity"},
      {NEG_INF_BITS, INDEFINITE, "-infinity"},
      {QUIET_NAN_BITS, INDEFINITE, "quiet NaN"},
      {SIGNALING_NAN_BITS, INDEFINITE, "signalling NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(truncate_to_int32(as_double(c.x)), c.want);
  }
}

TEST(DoubleBits, SqrtRoundedIsTheCorrectlyRoundedRoot) {
  EXPECT_TRUE(test::same_bits(sqrt_rounded(2.0), 0x3FF6'A09E'667F'3BCD));
  EXPECT_TRUE(test::same_bits(sqrt_rounded(as_double(1)), 0x1E60'0000'0000'0000));
  EXPECT_TRUE(test::same_bits(sqrt_rounded(as_double(POS_INF_BITS)), POS_INF_BITS));
  // The invalid roots give x86-64's default NaN on every instruction set; -0 and NaNs are
  // no invalid root.
  constexpr std::uint64_t DEFAULT_NAN = 0xFFF8'0000'0000'0000;
  EXPECT_TRUE(test::same_bits(sqrt_rounded(-1.0), DEFAULT_NAN));
  EXPECT_TRUE(test::same_bits(sqrt_rounded(as_double(0x8000'0000'0000'0001)), DEFAULT_NAN));
  EXPECT_TRUE(test::same_bits(sqrt_rounded(as_double(NEG_INF_BITS)), DEFAULT_NAN));
  EXPECT_TRUE(test::same_bits(sqrt_rounded(-0.0), 0x8000'0000'0000'0000));
  EXPECT_TRUE(
      test::same_bits(sqrt_rounded(as_double(0x7FF8'0000'0000'1234)), 0x7FF8'0000'0000'1234));
}

// 0 times infinity, either sign and either order, is x86-64's default NaN everywhere.
TEST(DoubleBits, InvalidProductIsTheDefaultNan) {
  constexpr std::uint64_t DEFAULT_NAN = 0xFFF8'0000'0000'0000;
  for (const double zero : {0.0, -0.0})
    for (const std::uint64_t inf : {POS_INF_BITS, NEG_INF_BITS}) {
      EXPECT_TRUE(test::same_bits(product(zero, as_double(inf)), DEFAULT_NAN));
      EXPECT_TRUE(test::same_bits(product(as_double(inf), zero), DEFAULT_NAN));
    }
  EXPECT_TRUE(test::same_bits(product(-3.0, as_double(POS_INF_BITS)), NEG_INF_BITS));
}

// The register forms must be exactly the word operations they replace, on every pattern:
// signs, NaNs (never quieted: these are bit operations), subnormals, carries across words.
TEST(DoubleBits, RegisterFormsMatchTheWordOperations) {
  constexpr std::uint64_t patterns[] = {
      0x3FF0'0000'0000'0000, 0xBFF8'0000'0000'0001, SIGNALING_NAN_BITS,    0xFFF8'0000'DEAD'BEEF,
      0x0000'0000'0000'0001, 0x800F'FFFF'FFFF'FFFF, 0x4340'0000'FFFF'FFFF, 0x0000'0000'0000'0000,
  };
  for (std::uint64_t a : patterns) {
    SCOPED_TRACE(a);
    const double x = as_double(a);
    EXPECT_TRUE(test::same_bits(clear_lo_fast(x), bits(clear_lo(x))));
    for (std::uint64_t b : patterns) {
      EXPECT_TRUE(test::same_bits(and_bits(x, b), a & b));
      EXPECT_TRUE(test::same_bits(or_bits(x, as_double(b)), a | b));
      EXPECT_TRUE(test::same_bits(add_bits(x, b), a + b)) << "carries wrap modulo 2^64";
    }
  }
}

}  // namespace
}  // namespace mcn::numeric
