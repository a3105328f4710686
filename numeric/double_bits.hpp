// Word access for IEEE double values: the only place the numeric code reads or writes bits.
//
// hi() is the upper 32 bits (sign, exponent field, top 20 fraction bits), lo() the lower 32.
// The routines test hi() as a signed 32-bit number where their algorithm says so; see
// hi_signed().
#pragma once

#include <bit>
#include <cstdint>

namespace mcn::numeric {

constexpr std::uint64_t bits(double x) noexcept { return std::bit_cast<std::uint64_t>(x); }
constexpr double from_bits(std::uint64_t b) noexcept { return std::bit_cast<double>(b); }
constexpr std::uint32_t hi(double x) noexcept { return static_cast<std::uint32_t>(bits(x) >> 32); }
constexpr std::int32_t hi_signed(double x) noexcept { return static_cast<std::int32_t>(hi(x)); }
constexpr std::uint32_t lo(double x) noexcept { return static_cast<std::uint32_t>(bits(x)); }
constexpr double from_words(std::uint32_t h, std::uint32_t l) noexcept {
  return from_bits(std::uint64_t{h} << 32 | l);
}
constexpr double with_hi(double x, std::uint32_t h) noexcept { return from_words(h, lo(x)); }
constexpr double with_lo(double x, std::uint32_t l) noexcept { return from_words(hi(x), l); }
// x with its low word cleared: at most 21 significant bits, so products of two are exact.
constexpr double clear_lo(double x) noexcept { return with_lo(x, 0); }

static_assert(hi(1.0) == 0x3FF0'0000 && lo(1.0) == 0);
static_assert(hi_signed(-1.0) < 0);

}  // namespace mcn::numeric
