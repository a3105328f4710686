// The protocol's byte work, 16 bytes at a time where the processor allows: which bytes of a
// line are blanks, and 16 hex digits read or written at once.
//
// The build picks one implementation: eval_bytes_sse2.cpp on x86-64, which every such
// processor runs, else eval_bytes_portable.cpp. Both give the same answers for every
// input (tests/tools/eval_bytes_test.cpp holds them to a plain reference).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mcn::tools::eval::bytes {

// One bit per byte of a line, set for a blank (space or tab): word w holds bytes 64w to
// 64w + 63, least significant bit first.
inline constexpr std::size_t MASK_BITS = 64;

inline constexpr std::size_t HEX16_DIGITS = 16;  // a double's bit pattern

// The words a line of `n` bytes fills, at least one.
constexpr std::size_t mask_words(std::size_t n) {
  return n == 0 ? 1 : (n + MASK_BITS - 1) / MASK_BITS;
}

// Fills the first mask_words(line.size()) words of `blank`, which has at least that many;
// bits beyond the line's end are set, as if it went on in blanks. Returns true when a byte
// is neither printable ASCII nor a tab.
bool scan_line(std::string_view line, std::span<std::uint64_t> blank) noexcept;

// The HEX16_DIGITS hex digits at `p` (either case) as their value; false, `out` untouched, when one
// of them is no hex digit.
bool read_hex16(const char* p, std::uint64_t& out) noexcept;

// `v` as HEX16_DIGITS lower-case hex digits at `out`; returns the end.
char* write_hex16(char* out, std::uint64_t v) noexcept;

// Hex digit values by byte, NOT_HEX for every byte that is no hex digit: a table lookup
// instead of branches, since random digits defeat branch prediction.
inline constexpr std::uint8_t NOT_HEX = 0x10;
inline constexpr std::array<std::uint8_t, 256> HEX_VALUE = [] {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t) v = NOT_HEX;
  for (int c = '0'; c <= '9'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
  for (int c = 'a'; c <= 'f'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
  for (int c = 'A'; c <= 'F'; ++c)
    t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
  return t;
}();

inline unsigned hex_value(char c) { return HEX_VALUE[static_cast<unsigned char>(c)]; }
inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_printable_or_tab(char c) { return (c >= ' ' && c <= '~') || c == '\t'; }

}  // namespace mcn::tools::eval::bytes
