// SPDX-License-Identifier: MIT
// The decimal text of 80-bit values, from their fields: the same on every platform, whatever
// the platform's own long double is.
#include "tools/eval_decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using mcn::tools::eval::EXTENDED_DECIMAL_MAX;
using mcn::tools::eval::put_extended_decimal;

// Builds the string from the buffer's start and what put_extended_decimal returns, so the return
// value alone marks where the text ends and no terminating NUL is needed.
std::string text(std::uint16_t sign_exponent, std::uint64_t significand) {
  // Left uninitialised, because only the part the call reports as written is copied out. The
  // longest text in the table, 1.10169395793497080013e-4927, takes 28 characters.
  char buffer[EXTENDED_DECIMAL_MAX];
  return {buffer, put_extended_decimal(buffer, sign_exponent, significand)};
}

struct decimal_case {
  // The top bit is the sign and the low 15 bits are the exponent, biased by 0x3FFF: 0x400F means
  // 2^16, and 0xBFFF is a negative value scaled by 2^0.
  std::uint16_t sign_exponent;
  // Bit 63 is an explicit integer bit, so the significand counts in units of 2^-63:
  // 0xC000'0000'0000'0000 is 1.5, and 0xF120'0000'0000'0000 scaled by 2^16 is 123456.
  std::uint64_t significand;
  const char* text;
  const char* why;
};

// A nonzero exponent field needs the integer bit, or the text is nan. With a zero field both forms
// are numbers, scaled as if the field were 1, which is why 0x0000 and 0x0001 give the same text
// for the same significand.
constexpr decimal_case cases[] = {
    {0x3FFF, 0x8000'0000'0000'0000, "1", "one"},
    {0xBFFF, 0xC000'0000'0000'0000, "-1.5", "the sign"},
    {0x0000, 0x0000'0000'0000'0000, "0", "zero"},
    {0x8000, 0x0000'0000'0000'0000, "-0", "negative zero"},
    {0x3FFF, 0x8000'0000'0000'0001, "1.0000000000000000001",
     "one ulp above 1: 64 significand bits need 20 digits, where binary128 needs 34"},
    {0x3FFB, 0xCCCC'CCCC'CCCC'CCCD, "0.1", "the nearest value to 0.1 reads back from 0.1"},
    {0x400F, 0xF120'0000'0000'0000, "123456", "fixed is shorter than 1.23456e+05"},
    {0x4012, 0xF424'0000'0000'0000, "1e+06", "scientific is shorter than 1000000"},
    {0x3FF5, 0x8312'6E97'8D4F'DF3B, "0.001", "as long as 1e-03: fixed wins the tie"},
    {0x3FF1, 0xD1B7'1758'E219'652C, "1e-04", "scientific is shorter than 0.0001"},
    {0x403E, 0x8000'0000'0000'0000, "9223372036854775808", "2^63: a whole number, fixed"},
    {0x4042, 0x8000'0000'0000'0000, "147573952589676412928",
     "2^67, fixed: every digit of the whole number, not the 20 shortest padded with a zero"},
    {0x4048, 0x8786'7832'6EAC'9000, "1e+22", "a power of ten written exactly"},
    {0x3FE5, 0xA000'0000'0000'0000, "1.8626451492309570312e-08",
     "exactly between ...0312 and ...0313 at the shortest length: the even digit"},
    {0x400B, 0xB811'022C'0000'0000, "5890.1260604858398438",
     "exactly between ...8437 and ...8438: the even digit, upward"},
    {0x0010, 0x8000'0000'0000'0000, "1.10169395793497080013e-4927",
     "a power of two: its neighbour below is half as far, and one more digit is needed"},
    {0x7FFE, 0xFFFF'FFFF'FFFF'FFFF, "1.189731495357231765e+4932", "the largest finite value"},
    {0x0001, 0x8000'0000'0000'0000, "3.3621031431120935063e-4932", "the least normal value"},
    {0x0000, 0x8000'0000'0000'0000, "3.3621031431120935063e-4932",
     "a pseudo-denormal: the least normal value's encoding with a zero exponent field"},
    {0x0000, 0x0000'0000'0000'0001, "4e-4951", "the least subnormal"},
    {0x8000, 0x7FFF'FFFF'FFFF'FFFF, "-3.362103143112093506e-4932", "the largest subnormal"},
    {0x7FFF, 0x8000'0000'0000'0000, "inf", "infinity: the integer bit alone"},
    {0xFFFF, 0x8000'0000'0000'0000, "-inf", "negative infinity"},
    {0xFFFF, 0xC000'0000'0000'0000, "-nan", "the default NaN"},
    {0x7FFF, 0x8000'0000'0000'0001, "nan", "a signalling NaN"},
    {0x7FFF, 0x0000'0000'0000'0000, "nan", "a pseudo-infinity: no integer bit"},
    {0x7FFF, 0x4000'0000'0000'0000, "nan", "a pseudo-NaN"},
    {0x3FFF, 0x4000'0000'0000'0000, "nan",
     "an unnormal: a normal exponent without the integer bit"},
    {0xBFFF, 0x0000'0000'0000'0001, "-nan", "a negative unnormal"},
};

TEST(EvalDecimal, WritesTheShortestTextThatReadsBack) {
  for (const decimal_case& c : cases) {
    SCOPED_TRACE(c.why);
    // The left side is a std::string, so contents and length are compared, not pointers. A
    // mismatch doesn't end the loop; the trace names the row that failed.
    EXPECT_EQ(text(c.sign_exponent, c.significand), c.text);
  }
}

}  // namespace
