// SPDX-License-Identifier: MIT
// The decimal text of an 80-bit extended value, computed from its bits on every platform:
// the 64-bit significand (explicit integer bit) and the sign and 15-bit exponent field.
//
// The text is the shortest decimal that reads back to the same value under round to
// nearest, ties to even, and of the shortest ones the nearest (ties to an even last digit),
// in fixed notation or in scientific notation with an exponent of at least two digits,
// whichever is shorter, fixed on a tie: what std::to_chars writes for a long double where
// long double is this format. The arithmetic is exact, on integers, and does not depend on
// the platform's long double (binary128 on AArch64, double under MSVC).
//
// Encodings that the 80-bit arithmetic does not take as numbers read as NaN: an exponent
// field between 1 and 0x7FFE without the integer bit (an unnormal), and the field 0x7FFF
// with anything but the integer bit alone (pseudo-infinities and NaNs). A zero exponent
// field with the integer bit set has the value of the least normal exponent.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mcn::tools::eval {

// The most bytes put_extended_decimal writes: a sign, 21 significant digits, a point and
// an exponent of up to four digits.
inline constexpr std::size_t EXTENDED_DECIMAL_MAX = 1 + 21 + 1 + 2 + 4;

// Writes the text at `out` (no terminating NUL) and returns its end.
char* put_extended_decimal(char* out, std::uint16_t sign_exponent,
                           std::uint64_t significand) noexcept;

}  // namespace mcn::tools::eval
