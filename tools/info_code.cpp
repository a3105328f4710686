// SPDX-License-Identifier: MIT
// mcn_main's instruction pattern, decoded from its bytes: the x86-64 form, and the choice
// of the machine's.
#include "tools/info_code.hpp"

#include <cstring>

namespace mcn::tools::info {

namespace {

block_pattern match_block_code_x86_64(std::span<const unsigned char> code, std::uint64_t entry) {
  const std::size_t n = code.size() < CODE_WINDOW ? code.size() : CODE_WINDOW;
  constexpr unsigned char REX_W = 0x48, STORE = 0x89, LEA = 0x8D, LOAD = 0x8B, RET = 0xC3;
  constexpr unsigned char ENDBR64[] = {0xF3, 0x0F, 0x1E, 0xFA};
  constexpr std::size_t RIP_FORM = 7;  // REX.W, opcode, ModRM, disp32
  constexpr std::size_t DISP = 3;      // where disp32 begins in that form
  static_assert(CODE_WINDOW / RIP_FORM <= block_pattern::MOST, "room for every setting");
  block_pattern found;
  for (std::size_t i = 0; i < n;) {
    if (i == 0 && n >= sizeof ENDBR64 && std::memcmp(code.data(), ENDBR64, sizeof ENDBR64) == 0) {
      i += sizeof ENDBR64;
      continue;
    }
    if (code[i] == RET) return found;  // no settings at all is no pattern either
    // ModRM with mod 00 and r/m 101: a rip-relative operand.
    if (n - i < RIP_FORM || code[i] != REX_W || (code[i + 2] & 0xC7) != 0x05) return {};
    const unsigned op = code[i + 1], reg = (code[i + 2] >> 3) & 7;
    std::uint32_t disp = 0;
    for (std::size_t k = 4; k-- > 0;) disp = disp << 8 | code[i + DISP + k];
    const std::uint64_t target =
        entry + i + RIP_FORM + static_cast<std::uint64_t>(static_cast<std::int32_t>(disp));
    i += RIP_FORM;
    if (op == STORE) continue;
    if (reg != 0) return {};  // only rax carries the result
    if (op != LEA && op != LOAD) return {};
    found.settings[found.count++] = {op == LEA ? block_source::lea : block_source::load, target};
  }
  return {};
}

}  // namespace

block_pattern match_block_code(image::machine machine, std::span<const unsigned char> code,
                               std::uint64_t entry) {
  return machine == image::machine::aarch64 ? match_block_code_aarch64(code, entry)
                                            : match_block_code_x86_64(code, entry);
}

}  // namespace mcn::tools::info
