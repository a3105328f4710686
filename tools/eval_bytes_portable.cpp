// The protocol's byte work one byte at a time, for processors without SSE2.
#include <algorithm>

#include "tools/eval_bytes.hpp"

namespace mcn::tools::eval::bytes {

bool scan_line(std::string_view line, std::span<std::uint64_t> blank) noexcept {
  const std::size_t n = line.size();
  bool unprintable = false;
  for (std::size_t w = 0; w < mask_words(n); ++w) {
    std::uint64_t bits = ~std::uint64_t{0};
    const std::size_t end = std::min(n, (w + 1) * MASK_BITS);
    for (std::size_t i = w * MASK_BITS; i < end; ++i) {
      const char c = line[i];
      bits &= ~(std::uint64_t{!is_blank(c)} << (i % MASK_BITS));
      unprintable |= !is_printable_or_tab(c);
    }
    blank[w] = bits;
  }
  return unprintable;
}

// One pass: accumulate the digits and collect the NOT_HEX bit of any byte that is none.
bool read_hex16(const char* p, std::uint64_t& out) noexcept {
  std::uint64_t v = 0;
  unsigned bad = 0;
  for (std::size_t i = 0; i < HEX16_DIGITS; ++i) {
    const unsigned digit = hex_value(p[i]);
    bad |= digit;
    v = v << 4 | (digit & 0xF);
  }
  if ((bad & NOT_HEX) != 0) return false;
  out = v;
  return true;
}

char* write_hex16(char* out, std::uint64_t v) noexcept {
  constexpr char HEX[] = "0123456789abcdef";
  for (std::size_t i = HEX16_DIGITS; i-- > 0;) {
    out[i] = HEX[v & 0xF];
    v >>= 4;
  }
  return out + HEX16_DIGITS;
}

}  // namespace mcn::tools::eval::bytes
