// SPDX-License-Identifier: MIT
// The eval protocol's byte steps, held to a plain byte-by-byte reference: every line length
// around the vector blocks and mask words, blanks and unprintable bytes in every place, and
// hex digits of every kind in every place. Built once per file of eval_bytes.hpp that
// builds here.
#include "tools/eval_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/random.hpp"
#include "tools/eval_protocol.hpp"

namespace {

namespace eval = mcn::tools::eval;
using mcn::tools::eval::MAX_LINE;
using blank_bits = std::array<std::uint64_t, MAX_LINE / eval::MASK_BITS + 1>;
constexpr std::size_t HEX16_DIGITS = 16;

void expect_scan_matches(const std::string& line) {
  blank_bits want{}, got{};
  const std::size_t words = eval::mask_words(line.size());
  bool unprintable = false;
  for (std::size_t w = 0; w < words; ++w) want[w] = ~std::uint64_t{0};
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c != ' ' && c != '\t') want[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    unprintable |= (c < ' ' || c > '~') && c != '\t';
  }
  EXPECT_EQ(eval::scan_line(line, got), unprintable);
  for (std::size_t w = 0; w < words; ++w) EXPECT_EQ(got[w], want[w]) << "word " << w;
}

TEST(EvalBytes, BlanksAndUnprintableBytesAtEveryLength) {
  mcn::test::splitmix64 gen{4471};
  const char alphabet[] = {' ', '\t', 'x', '0', '~', '\x7f', '\x1f', '\xff', '\0', '\r'};
  for (std::size_t n = 0; n <= 200; ++n) {
    SCOPED_TRACE(n);
    for (int round = 0; round < 8; ++round) {
      std::string line(n, 'a');
      // Mostly printable, so that a lone bad byte in each place is seen too.
      for (char& c : line) c = alphabet[gen.next() % (round < 4 ? 5 : std::size(alphabet))];
      expect_scan_matches(line);
    }
    expect_scan_matches(std::string(n, ' '));
  }
  expect_scan_matches(std::string(MAX_LINE, '\t'));
}

TEST(EvalBytes, SixteenHexDigitsReadAndWritten) {
  mcn::test::splitmix64 gen{71};
  char text[HEX16_DIGITS];
  for (int round = 0; round < 1000; ++round) {
    const std::uint64_t v = gen.next();
    EXPECT_EQ(eval::put_hex16(text, v), text + HEX16_DIGITS);
    char want[HEX16_DIGITS + 1];
    std::snprintf(want, sizeof want, "%016llx", static_cast<unsigned long long>(v));
    EXPECT_EQ(std::string(text, HEX16_DIGITS), want);
    std::uint64_t back = 0;
    EXPECT_TRUE(eval::hex16(text, back));
    EXPECT_EQ(back, v);
  }
  // Either case reads; any other byte in any place refuses the pattern and leaves `out`.
  std::string upper = "0123456789ABCDEF";
  std::uint64_t out = 0;
  EXPECT_TRUE(eval::hex16(upper.data(), out));
  EXPECT_EQ(out, 0x0123'4567'89AB'CDEFu);
  for (const char bad : {'g', 'G', '/', ':', '@', '`', ' ', 'x', '\0', '\xff'}) {
    for (std::size_t i = 0; i < HEX16_DIGITS; ++i) {
      std::string t = "fedcba9876543210";
      t[i] = bad;
      out = 1;
      EXPECT_FALSE(eval::hex16(t.data(), out)) << t;
      EXPECT_EQ(out, 1u);
    }
  }
}

}  // namespace
