// SPDX-License-Identifier: MIT
// mcn_main's instruction pattern on AArch64, decoded from its bytes. As we compile it:
//   adrp x1, page(host_context)        the context's address
//   mov  x2, x0                        the context
//   adrp x0, page(slot)                the block's address is kept in a relocated slot
//   ldr  x0, [x0, #lo12(slot)]         (or add x0, x0, #lo12(block) where it is not)
//   str  x2, [x1, #lo12(host_context)]
//   ret
// in any order the compiler chooses. The decoder follows what each register holds (an
// address the code forms, a pointer loaded from one, or nothing known) through exactly
// these instructions, and refuses every other one.
#include "tools/info_code.hpp"

namespace mcn::tools::info {
namespace {

constexpr std::size_t INSTRUCTION = 4;  // every AArch64 instruction, little-endian
constexpr unsigned REGISTERS = 32;      // x0..x30, and 31: sp or xzr by instruction
constexpr unsigned ZERO_OR_SP = 31;
constexpr unsigned RESULT = 0;  // x0 carries the return value
constexpr unsigned LINK = 30;   // ret returns through x30

// Encodings: the fixed bits under a mask, and the fields.
constexpr std::uint32_t BTI_C = 0xD503'245F;
constexpr std::uint32_t RET = 0xD65F'0000 | LINK << 5;
constexpr std::uint32_t ADRP_MASK = 0x9F00'0000, ADRP = 0x9000'0000;
constexpr std::uint32_t ADD_IMM_MASK = 0xFF80'0000, ADD_IMM = 0x9100'0000;  // 64-bit, no flags
constexpr std::uint32_t ADD_SHIFT_12 = 1u << 22;
constexpr std::uint32_t LDR_X_MASK = 0xFFC0'0000, LDR_X = 0xF940'0000;  // unsigned offset
constexpr std::uint32_t STR_X_MASK = 0xFFC0'0000, STR_X = 0xF900'0000;  // unsigned offset
constexpr std::uint32_t MOV_X_MASK = 0xFFE0'FFE0, MOV_X = 0xAA00'03E0;  // orr xd, xzr, xm
constexpr std::uint64_t PAGE = 0xFFF;                                   // the low 12 bits
constexpr int PAGE_SHIFT = 12;
constexpr int SCALE_X = 3;  // a 64-bit load or store counts its offset in 8 bytes

unsigned rd(std::uint32_t i) { return i & 0x1F; }
unsigned rn(std::uint32_t i) { return i >> 5 & 0x1F; }
unsigned rm(std::uint32_t i) { return i >> 16 & 0x1F; }
std::uint64_t imm12(std::uint32_t i) { return i >> 10 & 0xFFF; }

// adrp's page offset: immhi (bits 5..23) and immlo (bits 29..30), signed, in 4 KiB pages.
std::uint64_t adrp_offset(std::uint32_t i) {
  const std::uint64_t pages = (i >> 5 & 0x7'FFFF) << 2 | (i >> 29 & 0x3);
  constexpr std::uint64_t SIGN = std::uint64_t{1} << 20;
  return ((pages ^ SIGN) - SIGN) << PAGE_SHIFT;  // sign-extended from 21 bits
}

enum class held : unsigned char { unknown, address, loaded };
struct reg {
  held what = held::unknown;
  std::uint64_t value = 0;  // the address; for `loaded`, the address loaded from
};

}  // namespace

block_pattern match_block_code_aarch64(std::span<const unsigned char> code, std::uint64_t entry) {
  const std::size_t n = code.size() < CODE_WINDOW ? code.size() : CODE_WINDOW;
  reg regs[REGISTERS];
  for (std::size_t at = 0; at + INSTRUCTION <= n; at += INSTRUCTION) {
    std::uint32_t i = 0;
    for (std::size_t k = INSTRUCTION; k-- > 0;) i = i << 8 | code[at + k];
    const std::uint64_t pc = entry + at;
    if (at == 0 && i == BTI_C) continue;
    if (i == RET) {
      const reg& r = regs[RESULT];
      if (r.what == held::unknown) return {};
      block_pattern found;
      found.settings[found.count++] = {
          r.what == held::address ? block_source::address : block_source::load, r.value};
      return found;
    }
    // Every instruction below writes rd (a store: writes nothing); sp is never written.
    if ((i & ADRP_MASK) == ADRP) {
      if (rd(i) == ZERO_OR_SP) return {};
      regs[rd(i)] = {held::address, (pc & ~PAGE) + adrp_offset(i)};
    } else if ((i & ADD_IMM_MASK) == ADD_IMM) {
      if (rd(i) == ZERO_OR_SP) return {};
      const reg& base = regs[rn(i)];
      const std::uint64_t offset = imm12(i) << ((i & ADD_SHIFT_12) != 0 ? PAGE_SHIFT : 0);
      regs[rd(i)] = rn(i) != ZERO_OR_SP && base.what == held::address
                        ? reg{held::address, base.value + offset}
                        : reg{};
    } else if ((i & LDR_X_MASK) == LDR_X) {
      const reg& base = regs[rn(i)];
      if (rd(i) == ZERO_OR_SP) return {};
      regs[rd(i)] = rn(i) != ZERO_OR_SP && base.what == held::address
                        ? reg{held::loaded, base.value + (imm12(i) << SCALE_X)}
                        : reg{};
    } else if ((i & STR_X_MASK) == STR_X) {
      // Only into memory at an address the code formed: the context kept in the module.
      if (rn(i) == ZERO_OR_SP || regs[rn(i)].what != held::address) return {};
    } else if ((i & MOV_X_MASK) == MOV_X) {
      if (rd(i) == ZERO_OR_SP) return {};
      regs[rd(i)] = rm(i) == ZERO_OR_SP ? reg{} : regs[rm(i)];
    } else {
      return {};
    }
  }
  return {};  // no ret within the window
}

}  // namespace mcn::tools::info
