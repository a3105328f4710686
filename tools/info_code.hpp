// Recognises the one instruction pattern of mcn_main that names the image information
// block, from the entry's bytes. Nothing is executed, and nothing else is recognised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mcn::tools::info {

// The most bytes of mcn_main that the pattern may take.
inline constexpr std::size_t CODE_WINDOW = 32;

enum class block_source : unsigned char {
  none,  // the code is not the pattern
  lea,   // rax is the address `target`
  load,  // rax is loaded from the 8 bytes at `target`, a pointer the loader relocates
};

struct rax_setting {
  block_source source = block_source::none;
  std::uint64_t target = 0;
};

// Every setting of rax in the pattern, in code order; the last one is what mcn_main
// returns. No settings when the code is not the pattern.
struct block_pattern {
  static constexpr std::size_t MOST = CODE_WINDOW / 7;  // one 7-byte instruction each
  rax_setting settings[MOST];
  std::size_t count = 0;
};

// Matches `code`, the bytes at address `entry` (at most CODE_WINDOW are looked at): an
// optional endbr64, stores of a register into rip-relative memory (the handshake keeping
// its context), then rax set by `lea disp(%rip), %rax` or `mov disp(%rip), %rax`, and
// `ret`.
block_pattern match_block_code(std::span<const unsigned char> code, std::uint64_t entry);

}  // namespace mcn::tools::info
