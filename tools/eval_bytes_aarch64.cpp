// SPDX-License-Identifier: MIT
// The protocol's byte steps on AArch64, one byte at a time, loops the compiler unrolls and
// vectorises as it sees fit.
#include "tools/eval_bytes.hpp"

namespace mcn::tools::eval {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
constexpr char HEX_DIGITS[] = "0123456789abcdef";

}  // namespace

bool scan_line(std::string_view line, std::span<std::uint64_t> blank) {
  const std::size_t n = line.size();
  bool unprintable = false;
  for (std::size_t w = 0; w == 0 || w * MASK_BITS < n; ++w) {
    std::uint64_t bits = 0;
    for (std::size_t b = 0; b < MASK_BITS; ++b) {
      const std::size_t i = w * MASK_BITS + b;
      if (i >= n) {
        bits |= ~std::uint64_t{0} << b;
        break;
      }
      const char c = line[i];
      bits |= std::uint64_t{is_blank(c)} << b;
      unprintable |= !(c >= ' ' && c <= '~') & (c != '\t');
    }
    blank[w] = bits;
  }
  return unprintable;
}

bool hex16(const char* p, std::uint64_t& out) {
  constexpr unsigned CASE_BIT = 0x20;  // 'A' | CASE_BIT == 'a'
  constexpr unsigned DIGITS = 16;
  std::uint64_t v = 0;
  for (unsigned i = 0; i < DIGITS; ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    const unsigned lower = c | CASE_BIT;
    unsigned d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (lower >= 'a' && lower <= 'f')
      d = lower - 'a' + 10;
    else
      return false;
    v = v << 4 | d;
  }
  out = v;
  return true;
}

char* put_hex16(char* out, std::uint64_t v) {
  constexpr int DIGITS = 16;
  for (int i = DIGITS; i-- > 0;) {
    out[i] = HEX_DIGITS[v & 0xF];
    v >>= 4;
  }
  return out + DIGITS;
}

}  // namespace mcn::tools::eval
