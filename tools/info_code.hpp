// SPDX-License-Identifier: MIT
// Recognises the one instruction pattern of mcn_main that names the image information
// block, from the entry's bytes. Nothing is executed, and nothing else is recognised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "tools/module_image.hpp"

namespace mcn::tools::info {

// The most bytes of mcn_main that the pattern may take.
inline constexpr std::size_t CODE_WINDOW = 32;

enum class block_source : unsigned char {
  none,     // the code is not the pattern
  lea,      // x86-64: rax is the address `target` (lea)
  address,  // AArch64: x0 is the address `target` (adrp, then add)
  load,     // the result is loaded from the 8 bytes at `target`, a pointer the loader relocates
};

// A setting of the result register: rax on x86-64, x0 on AArch64.
struct result_setting {
  block_source source = block_source::none;
  std::uint64_t target = 0;
};

// Every setting of the result register in the pattern, in code order; the last one is what
// mcn_main returns. No settings when the code is not the pattern.
struct block_pattern {
  static constexpr std::size_t MOST = CODE_WINDOW / 7;  // one 7-byte x86-64 instruction each
  result_setting settings[MOST];
  std::size_t count = 0;
};

// Matches `code`, the bytes at address `entry` (at most CODE_WINDOW are looked at), as code
// of `machine`:
// - x86-64: an optional endbr64, stores of a register into rip-relative memory (the
//   handshake keeping its context), then rax set by `lea disp(%rip), %rax` or
//   `mov disp(%rip), %rax`, and `ret`;
// - AArch64: an optional `bti c`, then addresses formed by `adrp` and `add` (immediate),
//   register moves, 64-bit loads and stores at such addresses (the context kept), and
//   `ret`, x0 holding an address so formed or a pointer loaded from one. One setting: x0
//   as `ret` finds it.
block_pattern match_block_code(image::machine machine, std::span<const unsigned char> code,
                               std::uint64_t entry);

// The AArch64 part of match_block_code (info_code_aarch64.cpp).
block_pattern match_block_code_aarch64(std::span<const unsigned char> code, std::uint64_t entry);

}  // namespace mcn::tools::info
