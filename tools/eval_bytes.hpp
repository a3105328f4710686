// SPDX-License-Identifier: MIT
// The byte-level steps of mcn eval's protocol that run on every line: finding the blanks,
// reading and writing the 16 hex digits of a double's pattern. One file per instruction set
// (eval_bytes_<isa>.cpp), chosen by the build; every one gives the same answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace mcn::tools::eval {

// Which bytes of a line are blanks, as bits, and whether any byte is neither printable
// ASCII nor a tab. Fields are then cut at the bits, without a branch per byte whose outcome
// changes at every field's end.
inline constexpr std::size_t MASK_BITS = 64;

// The words of the mask of a line of `n` bytes: one per 64 bytes, at least one.
constexpr std::size_t mask_words(std::size_t n) {
  return n == 0 ? 1 : (n + MASK_BITS - 1) / MASK_BITS;
}

// Fills the first mask_words(line.size()) words of `blank`, which has at least that many;
// bits beyond the end are set, as if the line went on in blanks. Returns true when a byte
// is not printable.
bool scan_line(std::string_view line, std::span<std::uint64_t> blank);

// Exactly 16 hex digits at `p` as their value; false when one of them is no hex digit,
// which the caller's byte loop then names. p[0..15] must be readable.
bool hex16(const char* p, std::uint64_t& out);

// The 16 digits of v, most significant first, in lower case; returns out + 16.
char* put_hex16(char* out, std::uint64_t v);

}  // namespace mcn::tools::eval
