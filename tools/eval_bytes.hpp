// The byte-level steps of mcn eval's protocol that run on every line: finding the blanks,
// reading and writing the 16 hex digits of a double's pattern. One file per instruction set
// (eval_bytes_<isa>.cpp), chosen by the build; every one gives the same answers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/eval_protocol.hpp"

namespace mcn::tools::eval {

// Which bytes of a line are blanks, as bits, and whether any byte is neither printable
// ASCII nor a tab. Fields are then cut at the bits, without a branch per byte whose outcome
// changes at every field's end.
inline constexpr std::size_t MASK_BITS = 64;
using blank_bits = std::array<std::uint64_t, MAX_LINE / MASK_BITS + 1>;

// Fills one word of `blank` per 64 bytes of `line` (at most MAX_LINE bytes), at least one;
// bits beyond the end are set, as if the line went on in blanks. Returns true when a byte
// is not printable.
bool scan_line(std::string_view line, blank_bits& blank);

// Exactly 16 hex digits at `p` as their value; false when one of them is no hex digit,
// which the caller's byte loop then names. p[0..15] must be readable.
bool hex16(const char* p, std::uint64_t& out);

// The 16 digits of v, most significant first, in lower case; returns out + 16.
char* put_hex16(char* out, std::uint64_t v);

}  // namespace mcn::tools::eval
