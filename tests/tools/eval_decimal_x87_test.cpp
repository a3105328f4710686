// SPDX-License-Identifier: MIT
// On x86-64, where long double is the 80-bit format, the decimal text of every kind of
// encoding against the standard library's shortest form of the same long double.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <string>

#include "support/random.hpp"
#include "tools/eval_decimal.hpp"

namespace {

using mcn::tools::eval::EXTENDED_DECIMAL_MAX;
using mcn::tools::eval::put_extended_decimal;

static_assert(sizeof(long double) == 16, "the 80-bit format in a 16-byte slot");

void expect_library_text(std::uint16_t sign_exponent, std::uint64_t significand) {
  const std::array<std::uint64_t, 2> slot{significand, sign_exponent};
  char want[64];
  char* want_end = std::to_chars(want, want + sizeof want, std::bit_cast<long double>(slot)).ptr;
  char got[EXTENDED_DECIMAL_MAX];
  char* got_end = put_extended_decimal(got, sign_exponent, significand);
  ASSERT_EQ(std::string(got, got_end), std::string(want, want_end))
      << std::hex << "sign and exponent 0x" << sign_exponent << ", significand 0x" << significand;
}

// Exponent fields of both signs, with the integer bit alone, all ones and a random
// significand: both ends of each binade, unnormals, pseudo-denormals and every NaN form.
// Every field near the ends of the range and around 1.0, every 61st between them, where
// the exact integers grow to 16,000 bits and each value costs more.
TEST(EvalDecimalX87, ExponentFieldsMatchTheLibrary) {
  mcn::test::splitmix64 rng{0x80};
  constexpr std::uint32_t EDGE = 64, STRIDE = 61;
  constexpr std::uint32_t ONE = 0x3FFF, TOP = 0x7FFF;
  for (std::uint32_t field = 0; field <= TOP; ++field) {
    const bool near =
        field < EDGE || field > TOP - EDGE || (field > ONE - EDGE && field < ONE + EDGE);
    if (!near && field % STRIDE != 0) continue;
    for (const std::uint32_t sign : {0u, 0x8000u}) {
      const auto se = static_cast<std::uint16_t>(sign | field);
      expect_library_text(se, std::uint64_t{1} << 63);
      expect_library_text(se, ~std::uint64_t{0});
      expect_library_text(se, rng.next());
    }
  }
}

// Values with short binary significands near one: the place of exact ties between two
// shortest decimals, and of whole numbers written in fixed notation.
TEST(EvalDecimalX87, ShortSignificandsAndWholeNumbersMatchTheLibrary) {
  mcn::test::splitmix64 rng{0x81};
  for (int i = 0; i < 20000; ++i) {
    const auto se = static_cast<std::uint16_t>(0x3FFF + rng.between(-30, 90));
    const auto keep = static_cast<int>(rng.between(1, 64));
    const std::uint64_t low_cleared = keep == 64 ? 0 : (std::uint64_t{1} << (64 - keep)) - 1;
    expect_library_text(se, (rng.next() | std::uint64_t{1} << 63) & ~low_cleared);
  }
}

}  // namespace
