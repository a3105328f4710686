// SPDX-License-Identifier: MIT
// The magic that starts either kind of module file. The file reader checks it before it
// reads on, and the decoder before it chooses a decoder.
#pragma once

#include <cstddef>
#include <span>

namespace mcn::tools {

// The bytes needed to tell either file kind.
inline constexpr std::size_t MODULE_MAGIC_BYTES = 4;

// True when `head`, the first bytes of a file, starts as an ELF file ("\x7FELF") or a PE
// file ("MZ") does.
constexpr bool has_module_magic(std::span<const unsigned char> head) {
  return (head.size() >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' &&
          head[3] == 'F') ||
         (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z');
}

}  // namespace mcn::tools
