// SPDX-License-Identifier: MIT
// The protocol's byte steps with SSE2, which every x86-64 processor has: 16 bytes at a time.
#include <emmintrin.h>

#include "tools/eval_bytes.hpp"

namespace mcn::tools::eval {
namespace {

constexpr std::size_t BLOCK = 16;
bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool scan_line(std::string_view line, std::span<std::uint64_t> blank) {
  const std::size_t n = line.size();
  if (n < BLOCK) {
    // Too short for one block: byte by byte, without branches.
    std::uint64_t bits = ~std::uint64_t{0} << n;
    bool unprintable = false;
    for (std::size_t i = 0; i < n; ++i) {
      const char c = line[i];
      bits |= std::uint64_t{is_blank(c)} << i;
      unprintable |= !(c >= ' ' && c <= '~') & (c != '\t');
    }
    blank[0] = bits;
    return unprintable;
  }
  const __m128i space = _mm_set1_epi8(' '), tab = _mm_set1_epi8('\t');
  const __m128i below = _mm_set1_epi8(' ' - 1), above = _mm_set1_epi8('~' + 1);
  __m128i printable_all = _mm_set1_epi8(-1);
  for (std::size_t w = 0; w * MASK_BITS < n; ++w) {
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < MASK_BITS / BLOCK; ++k) {
      const std::size_t i = w * MASK_BITS + k * BLOCK;
      if (i >= n) {
        bits |= ~std::uint64_t{0} << (k * BLOCK);
        break;
      }
      // The last block ends at the line's end and overlaps the one before; the bytes
      // seen twice are dropped from the blank mask.
      const std::size_t start = n - i >= BLOCK ? i : n - BLOCK;
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + start));
      const __m128i is_tab = _mm_cmpeq_epi8(v, tab);
      const __m128i is_blank_byte = _mm_or_si128(_mm_cmpeq_epi8(v, space), is_tab);
      // Signed compares: bytes from 0x80 up are negative, so they fail the first.
      const __m128i printable = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
      printable_all = _mm_and_si128(printable_all, _mm_or_si128(printable, is_tab));
      const auto mask = static_cast<unsigned>(_mm_movemask_epi8(is_blank_byte)) >> (i - start);
      bits |= std::uint64_t{mask} << (k * BLOCK);
      if (start != i) {
        bits |= ~std::uint64_t{0} << (k * BLOCK + (n - i));
        break;
      }
    }
    blank[w] = bits;
  }
  return _mm_movemask_epi8(printable_all) != 0xFFFF;
}

// Classified and converted as one vector.
bool hex16(const char* p, std::uint64_t& out) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
  const __m128i is_digit = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)),
                                         _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
  const __m128i is_letter = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                          _mm_cmplt_epi8(lower, _mm_set1_epi8('f' + 1)));
  if (_mm_movemask_epi8(_mm_or_si128(is_digit, is_letter)) != 0xFFFF) return false;
  const __m128i nibbles =
      _mm_or_si128(_mm_and_si128(is_digit, _mm_sub_epi8(v, _mm_set1_epi8('0'))),
                   _mm_and_si128(is_letter, _mm_sub_epi8(lower, _mm_set1_epi8('a' - 10))));
  // Each 16-bit lane holds two digits, the more significant one in its low byte; join them
  // into one byte, pack the eight bytes and put the first digit's byte on top.
  const __m128i pairs = _mm_or_si128(
      _mm_and_si128(_mm_slli_epi16(nibbles, 4), _mm_set1_epi16(0xF0)), _mm_srli_epi16(nibbles, 8));
  const __m128i packed = _mm_packus_epi16(pairs, pairs);
  out = __builtin_bswap64(static_cast<std::uint64_t>(_mm_cvtsi128_si64(packed)));
  return true;
}

// The bytes most significant first, each split into its two nibbles, and each nibble
// turned into '0'-'9' or 'a'-'f'.
char* put_hex16(char* out, std::uint64_t v) {
  const __m128i bytes = _mm_cvtsi64_si128(static_cast<long long>(__builtin_bswap64(v)));
  const __m128i low_nibble = _mm_set1_epi8(0x0F);
  const __m128i high = _mm_and_si128(_mm_srli_epi16(bytes, 4), low_nibble);
  const __m128i low = _mm_and_si128(bytes, low_nibble);
  const __m128i nibbles = _mm_unpacklo_epi8(high, low);
  const __m128i letter = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
  const __m128i ascii = _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')),
                                     _mm_and_si128(letter, _mm_set1_epi8('a' - '0' - 10)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), ascii);
  constexpr std::size_t DIGITS = 16;
  return out + DIGITS;
}

}  // namespace mcn::tools::eval
