// SPDX-License-Identifier: MIT
// The crafted module files: one data payload (records and texts) placed into an ELF64 or a
// PE32+ container, with one relocation per address entry.
#include "support/module_fixture.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "qodx4471.h"

namespace mcn::tests {
namespace {

struct writer {
  std::vector<unsigned char>& b;
  void at(std::size_t offset, std::uint64_t v, std::size_t width) {
    if (b.size() < offset + width) b.resize(offset + width);
    for (std::size_t i = 0; i < width; ++i)
      b[offset + i] = static_cast<unsigned char>(v >> (8 * i));
  }
  void text(std::size_t offset, std::string_view s) {
    if (b.size() < offset + s.size() + 1) b.resize(offset + s.size() + 1);
    for (std::size_t i = 0; i < s.size(); ++i) b[offset + i] = static_cast<unsigned char>(s[i]);
    b[offset + s.size()] = 0;
  }
};

// The data region: block, version record, module record, then the texts.
struct payload {
  std::vector<unsigned char> bytes;
  std::vector<std::size_t> slots;  // offsets of the address entries
  std::vector<std::uint64_t> values;
};

constexpr std::size_t BLOCK = 0, VERSION = MCN_IMAGE_INFORMATION_SIZE,
                      MODULE = VERSION + MCN_VERSION_RECORD_SIZE,
                      TEXTS = MODULE + MCN_MODULE_RECORD_SIZE;
constexpr std::uint64_t BUILD_TIME = 1797959485;  // Tue Dec 22 17:11:25 UTC 2026
constexpr std::size_t CODE_SIZE = 0x40;
constexpr std::size_t VXVERCN1_AT = 0x10, VERSION_AT = 0x20;  // within the code

payload make_payload(std::uint64_t data, std::uint64_t code) {
  payload p;
  writer w{p.bytes};
  w.at(TEXTS, 0, 1);
  std::size_t next = TEXTS;
  const auto address_of = [&](std::size_t slot, std::uint64_t value) {
    w.at(slot, value, 8);
    p.slots.push_back(slot);
    p.values.push_back(value);
  };
  const auto text = [&](std::size_t slot, std::string_view s) {
    w.text(next, s);
    address_of(slot, data + next);
    next += s.size() + 1;
  };
  w.text(BLOCK + offsetof(image_information, marker), MCN_IMAGE_MARKER);
  w.at(BLOCK + offsetof(image_information, magic), MCN_IMAGE_MAGIC, 4);
  w.at(BLOCK + offsetof(image_information, count), MCN_IMAGE_COUNT, 4);
  w.text(BLOCK + offsetof(image_information, release_text), "4.71");
  w.text(BLOCK + offsetof(image_information, release_id), "V4471.0.1.261222");
  w.text(BLOCK + offsetof(image_information, build_date), "Dec 22 2026");
  address_of(BLOCK + offsetof(image_information, self_entry),
             data + BLOCK + offsetof(image_information, module_entry));
  text(BLOCK + offsetof(image_information, legal_notice), " Copyright (c) 2026 fixture");
  w.text(BLOCK + offsetof(image_information, field_68), MCN_IMAGE_FIELD_68);
  address_of(BLOCK + offsetof(image_information, module_entry), data + MODULE);

  const std::string hotfix = std::string(MCN_VERSION_HOTFIX_KEY) + std::string(39, ' ');
  const std::string description = std::string(MCN_VERSION_DESCRIPTION_KEY) + std::string(40, ' ');
  const std::pair<std::size_t, std::string_view> texts[] = {
      {offsetof(version_record, release_id), "V4471.0.1.20261222"},
      {offsetof(version_record, build_stream), "mathcore/rel47"},
      {offsetof(version_record, empty_10), ""},
      {offsetof(version_record, vxsforce), MCN_VERSION_VXSFORCE},
      {offsetof(version_record, build_code), "b4471/01"},
      {offsetof(version_record, biltins), MCN_VERSION_BILTINS},
      {offsetof(version_record, build_code_long), "x64-release/4471-01"},
      {offsetof(version_record, empty_40), ""},
      {offsetof(version_record, version_word), MCN_VERSION_WORD},
      {offsetof(version_record, separator), MCN_VERSION_SEPARATOR},
      {offsetof(version_record, empty_58), ""},
      {offsetof(version_record, hotfix), hotfix},
      {offsetof(version_record, empty_68), ""},
      {offsetof(version_record, description), description},
      {offsetof(version_record, platform_code), "lnx64"},
      {offsetof(version_record, build_time_text), "Tue Dec 22 17:11:25 UTC 2026"},
  };
  for (const auto& [offset, s] : texts) text(VERSION + offset, s);
  w.at(VERSION + offsetof(version_record, build_time), BUILD_TIME, 8);

  w.at(MODULE + offsetof(module_record, u16_00), MCN_MODULE_U16_00, 2);
  w.at(MODULE + offsetof(module_record, u16_02), MCN_MODULE_U16_02, 2);
  w.at(MODULE + offsetof(module_record, u32_04), MCN_MODULE_U32_04, 4);
  w.at(MODULE + offsetof(module_record, u32_08), MCN_MODULE_U32_08, 4);
  w.text(MODULE + offsetof(module_record, name), MCN_MODULE_NAME);
  address_of(MODULE + offsetof(module_record, module_version), code + VERSION_AT);
  w.at(MODULE + offsetof(module_record, u32_20), MCN_MODULE_U32_20, 4);
  w.at(MODULE + offsetof(module_record, u32_24), MCN_MODULE_U32_24, 4);
  w.at(MODULE + offsetof(module_record, u32_28), MCN_MODULE_U32_28, 4);
  w.at(MODULE + offsetof(module_record, u32_2c), MCN_MODULE_U32_2C, 4);
  p.bytes.resize((next + 15) / 16 * 16);
  return p;
}

// mcn_main: lea block(%rip), %rax; ret. vxvercn1: xor %eax, %eax; ret. module_version: ret.
void write_code(writer& w, std::size_t at, std::uint64_t code, std::uint64_t block) {
  const std::uint64_t disp = block - (code + 7);
  w.at(at, 0x48, 1);
  w.at(at + 1, 0x8D, 1);
  w.at(at + 2, 0x05, 1);
  w.at(at + 3, disp, 4);
  w.at(at + 7, 0xC3, 1);
  w.at(at + VXVERCN1_AT, 0xC3'C031, 3);
  w.at(at + VERSION_AT, 0xC3, 1);
  w.at(at + CODE_SIZE - 1, 0xCC, 1);
}

std::size_t find_slot(const payload& p, std::size_t slot) {
  for (std::size_t i = 0; i < p.slots.size(); ++i)
    if (p.slots[i] == slot) return i;
  return 0;
}

// The relative relocations of `addresses` (sorted) packed as a RELR table: an address, then
// bitmaps of the 63 words after the last one covered.
std::vector<std::uint64_t> pack_relr(const std::vector<std::uint64_t>& addresses) {
  std::vector<std::uint64_t> table;
  for (std::size_t i = 0; i < addresses.size();) {
    table.push_back(addresses[i]);
    std::uint64_t next = addresses[i++] + 8;
    for (;;) {
      std::uint64_t bitmap = 0;
      for (; i < addresses.size() && addresses[i] - next < 63 * 8 && (addresses[i] - next) % 8 == 0;
           ++i)
        bitmap |= std::uint64_t{1} << ((addresses[i] - next) / 8);
      if (bitmap == 0) break;
      table.push_back(bitmap << 1 | 1);
      next += 63 * 8;
    }
  }
  return table;
}

// The GNU table's hash of a name, as the linker computes it.
std::uint32_t gnu_hash(std::string_view name) {
  std::uint32_t h = 5381;
  for (const char ch : name) h = h * 33 + static_cast<unsigned char>(ch);
  return h;
}

// A GNU hash table of one bucket and a one-word bloom filter for symbols 1 and 2 (`names`).
void write_gnu_hash(writer& w, std::size_t at, const std::string_view (&names)[2]) {
  constexpr unsigned SHIFT = 6;
  std::uint64_t bloom = 0;
  for (std::string_view n : names) {
    const std::uint32_t h = gnu_hash(n);
    bloom |= std::uint64_t{1} << (h % 64) | std::uint64_t{1} << ((h >> SHIFT) % 64);
  }
  w.at(at, 1, 4);           // nbuckets
  w.at(at + 4, 1, 4);       // symoffset: the first symbol the table covers
  w.at(at + 8, 1, 4);       // bloom words
  w.at(at + 12, SHIFT, 4);  // bloom shift
  w.at(at + 16, bloom, 8);
  w.at(at + 24, 1, 4);  // bucket 0: the chain starts at symbol 1
  w.at(at + 28, gnu_hash(names[0]) & ~1u, 4);
  w.at(at + 32, gnu_hash(names[1]) | 1u, 4);  // the chain's last entry
}

module_fixture build_elf(fixture_kind kind) {
  module_fixture fx{};
  writer w{fx.bytes};
  const bool relr = kind == fixture_kind::elf_relr, gnu = kind == fixture_kind::elf_gnu_hash;
  const bool aarch64 = kind == fixture_kind::elf_aarch64;
  const std::uint64_t relative = aarch64 ? 1027 : 8;  // R_AARCH64_RELATIVE, R_X86_64_RELATIVE
  constexpr std::size_t PHDRS = 0x40, DYNAMIC = 0x120, SYMTAB = 0x1B0, STRTAB = 0x1F8, HASH = 0x210,
                        RELA = 0x228, GNU_HASH = 0x580, CODE = 0x600, DATA = 0x640;
  const payload p = make_payload(DATA, CODE);
  // ELF header.
  w.text(0,
         "\x7F"
         "ELF");
  w.at(4, 2, 1);                    // 64-bit
  w.at(5, 1, 1);                    // little-endian
  w.at(6, 1, 1);                    // version
  w.at(16, 3, 2);                   // shared object
  w.at(18, aarch64 ? 183 : 62, 2);  // AArch64 or x86-64
  w.at(20, 1, 4);
  w.at(32, PHDRS, 8);
  w.at(52, 64, 2);
  w.at(54, 56, 2);
  w.at(56, 4, 2);
  w.at(58, 64, 2);
  // Program headers: headers and tables (R), code (R X), data (R W), dynamic.
  const struct {
    std::uint32_t type, flags;
    std::uint64_t at, size;
  } phdrs[] = {{1, 4, 0, CODE},
               {1, 5, CODE, CODE_SIZE},
               {1, 6, DATA, p.bytes.size()},
               {2, 6, DYNAMIC, SYMTAB - DYNAMIC}};
  for (std::size_t i = 0; i < 4; ++i) {
    const std::size_t h = PHDRS + 56 * i;
    w.at(h, phdrs[i].type, 4);
    w.at(h + 4, phdrs[i].flags, 4);
    w.at(h + 8, phdrs[i].at, 8);
    w.at(h + 16, phdrs[i].at, 8);
    w.at(h + 24, phdrs[i].at, 8);
    w.at(h + 32, phdrs[i].size, 8);
    w.at(h + 40, phdrs[i].size, 8);
    w.at(h + 48, phdrs[i].type == 1 ? 0x10 : 8, 8);
  }
  fx.code_region_size = PHDRS + 56 * 1 + 40;
  fx.data_region_start = PHDRS + 56 * 2 + 16;
  // Dynamic section.
  std::vector<std::uint64_t> addresses;
  for (std::size_t slot : p.slots) addresses.push_back(DATA + slot);
  std::sort(addresses.begin(), addresses.end());
  const std::vector<std::uint64_t> packed = pack_relr(addresses);
  // DT_RELA, DT_RELASZ, DT_RELAENT, or DT_RELR, DT_RELRSZ, DT_RELRENT.
  const std::uint64_t table = relr ? 36 : 7, table_size = relr ? 35 : 8, entry = relr ? 37 : 9;
  const std::uint64_t size = relr ? 8 * packed.size() : 24 * p.slots.size();
  const std::uint64_t hash_tag = gnu ? 0x6FFF'FEF5 : 4;  // DT_GNU_HASH or DT_HASH
  const std::uint64_t dyn[][2] = {{hash_tag, gnu ? GNU_HASH : HASH},
                                  {5, STRTAB},
                                  {6, SYMTAB},
                                  {10, 19},
                                  {11, 24},
                                  {table, RELA},
                                  {table_size, size},
                                  {entry, relr ? 8u : 24u},
                                  {0, 0}};
  for (std::size_t i = 0; i < std::size(dyn); ++i) {
    w.at(DYNAMIC + 16 * i, dyn[i][0], 8);
    w.at(DYNAMIC + 16 * i + 8, dyn[i][1], 8);
  }
  fx.relocation_table_size = DYNAMIC + 16 * 6 + 8;
  fx.relocation_entry_size = DYNAMIC + 16 * 7 + 8;
  fx.hash_pointer = DYNAMIC + 8;
  fx.symtab_pointer = DYNAMIC + 16 * 2 + 8;
  fx.spare_dynamic = DYNAMIC + 16 * 4;
  // Symbols: null, mcn_main, vxvercn1 (global functions in the code segment).
  w.text(STRTAB, "");
  w.text(STRTAB + 1, "mcn_main");
  w.text(STRTAB + 10, "vxvercn1");
  const std::uint64_t syms[][2] = {{1, CODE}, {10, CODE + VXVERCN1_AT}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t s = SYMTAB + 24 * (i + 1);
    w.at(s, syms[i][0], 4);
    w.at(s + 4, 0x12, 1);  // global function
    w.at(s + 6, 2, 2);     // a defined section
    w.at(s + 8, syms[i][1], 8);
    w.at(s + 16, 8, 8);
  }
  fx.export_name_address = SYMTAB + 24;
  // Hash table: one bucket, the chain 1 -> 2 -> end.
  w.at(HASH, 1, 4);
  w.at(HASH + 4, 3, 4);
  w.at(HASH + 8, 1, 4);
  w.at(HASH + 12, 0, 4);
  w.at(HASH + 16, 2, 4);
  w.at(HASH + 20, 0, 4);
  fx.hash_chain = HASH + 16;
  if (gnu) write_gnu_hash(w, GNU_HASH, {"mcn_main", "vxvercn1"});
  fx.hash_table = gnu ? GNU_HASH : HASH;
  // R_X86_64_RELATIVE for every address entry, whose own bytes stay zero; or the same
  // packed, with the addends in place.
  const std::size_t stream = find_slot(p, VERSION + offsetof(version_record, build_stream));
  if (relr) {
    for (std::size_t i = 0; i < packed.size(); ++i) w.at(RELA + 8 * i, packed[i], 8);
    fx.text_value_at = DATA + p.slots[stream];
  } else {
    for (std::size_t i = 0; i < p.slots.size(); ++i) {
      w.at(RELA + 24 * i, DATA + p.slots[i], 8);
      w.at(RELA + 24 * i + 8, relative, 8);
      w.at(RELA + 24 * i + 16, p.values[i], 8);
    }
    fx.text_value_at = RELA + 24 * stream + 16;
    fx.text_relocation = RELA + 24 * stream + 8;
  }
  fx.relocation_target = RELA;
  write_code(w, CODE, CODE, DATA);
  fx.code_offset = CODE;
  w.at(DATA + p.bytes.size() - 1, 0, 1);
  for (std::size_t i = 0; i < p.bytes.size(); ++i) fx.bytes[DATA + i] = p.bytes[i];
  if (!relr)
    for (std::size_t slot : p.slots) w.at(DATA + slot, 0, 8);
  fx.data_address = DATA;
  return fx;
}

module_fixture build_pe() {
  module_fixture fx{};
  writer w{fx.bytes};
  constexpr std::uint64_t BASE = 0x1'8000'0000;
  constexpr std::size_t NT = 0x40, OPT = NT + 24, SECTIONS = OPT + 240, HEADERS = 0x200;
  constexpr std::size_t CODE_RVA = 0x1000, DATA_RVA = 0x2000, CODE_RAW = 0x200, DATA_RAW = 0x400;
  const payload p = make_payload(BASE + DATA_RVA, BASE + CODE_RVA);
  // Export directory and base relocations after the records, in the same data section.
  const std::size_t exports = p.bytes.size(), eat = exports + 40, names = eat + 8,
                    ordinals = names + 8, strings = ordinals + 4, relocs = strings + 32;
  const std::size_t reloc_size = 8 + 2 * ((p.slots.size() + 1) / 2 * 2);
  const std::size_t data_size = relocs + reloc_size;

  w.text(0, "MZ");
  w.at(0x3C, NT, 4);
  w.text(NT, "PE");
  w.at(NT + 4, 0x8664, 2);
  w.at(NT + 6, 2, 2);
  w.at(NT + 20, 240, 2);
  w.at(NT + 22, 0x2022, 2);  // executable image, large-address aware, DLL
  fx.characteristics = NT + 22;
  w.at(OPT, 0x20B, 2);
  w.at(OPT + 24, BASE, 8);
  w.at(OPT + 32, 0x1000, 4);
  w.at(OPT + 36, 0x200, 4);
  w.at(OPT + 56, 0x3000, 4);
  fx.image_size = OPT + 56;
  w.at(OPT + 60, HEADERS, 4);
  w.at(OPT + 68, 3, 2);  // console subsystem
  w.at(OPT + 108, 16, 4);
  w.at(OPT + 112, DATA_RVA + exports, 4);
  w.at(OPT + 116, relocs - exports, 4);
  w.at(OPT + 112 + 8 * 5, DATA_RVA + relocs, 4);
  w.at(OPT + 116 + 8 * 5, reloc_size, 4);
  const struct {
    const char* name;
    std::size_t size, rva, raw_size, raw;
    std::uint32_t flags;
  } sections[] = {
      {".text", CODE_SIZE, CODE_RVA, 0x200, CODE_RAW, 0x6000'0020},
      {".data", data_size, DATA_RVA, (data_size + 0x1FF) / 0x200 * 0x200, DATA_RAW, 0xC000'0040}};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t s = SECTIONS + 40 * i;
    w.text(s, sections[i].name);
    w.at(s + 8, sections[i].size, 4);
    w.at(s + 12, sections[i].rva, 4);
    w.at(s + 16, sections[i].raw_size, 4);
    w.at(s + 20, sections[i].raw, 4);
    w.at(s + 36, sections[i].flags, 4);
  }
  fx.code_region_size = SECTIONS + 8;
  fx.data_region_start = SECTIONS + 40 + 12;
  w.at(HEADERS - 1, 0, 1);
  write_code(w, CODE_RAW, BASE + CODE_RVA, BASE + DATA_RVA);
  fx.code_offset = CODE_RAW;
  w.at(CODE_RAW + 0x1FF, 0, 1);

  payload d = p;
  writer dw{d.bytes};
  dw.at(exports + 12, DATA_RVA + strings + 20, 4);  // the DLL's name
  dw.at(exports + 16, 1, 4);                        // ordinal base
  dw.at(exports + 20, 2, 4);
  dw.at(exports + 24, 2, 4);
  dw.at(exports + 28, DATA_RVA + eat, 4);
  dw.at(exports + 32, DATA_RVA + names, 4);
  dw.at(exports + 36, DATA_RVA + ordinals, 4);
  dw.at(eat, CODE_RVA, 4);
  dw.at(eat + 4, CODE_RVA + VXVERCN1_AT, 4);
  dw.at(names, DATA_RVA + strings, 4);
  dw.at(names + 4, DATA_RVA + strings + 10, 4);
  dw.at(ordinals, 0, 2);
  dw.at(ordinals + 2, 1, 2);
  dw.text(strings, "mcn_main");
  dw.text(strings + 10, "vxvercn1");
  dw.text(strings + 20, "fixture.dll");
  dw.at(relocs, DATA_RVA, 4);
  dw.at(relocs + 4, reloc_size, 4);
  for (std::size_t i = 0; i < p.slots.size(); ++i)
    dw.at(relocs + 8 + 2 * i, 0xA000 | p.slots[i], 2);
  d.bytes.resize(sections[1].raw_size);
  for (std::size_t i = 0; i < d.bytes.size(); ++i) w.at(DATA_RAW + i, d.bytes[i], 1);
  fx.data_address = BASE + DATA_RVA;
  fx.text_value_at = DATA_RAW + VERSION + offsetof(version_record, build_stream);
  fx.relocation_target = DATA_RAW + relocs;
  fx.relocation_block_size = DATA_RAW + relocs + 4;
  fx.relocation_table_size = OPT + 116 + 8 * 5;
  fx.text_relocation =
      DATA_RAW + relocs + 8 + 2 * find_slot(p, VERSION + offsetof(version_record, build_stream));
  fx.export_names_count = DATA_RAW + exports + 24;
  fx.export_name_address = DATA_RAW + names;
  fx.export_function = DATA_RAW + eat;
  return fx;
}

}  // namespace

module_fixture build_fixture(fixture_kind kind) {
  return kind == fixture_kind::pe ? build_pe() : build_elf(kind);
}

namespace {

void put(module_fixture& fx, std::size_t at, std::uint64_t v, std::size_t width) {
  writer{fx.bytes}.at(at, v, width);
}
std::uint64_t get(const module_fixture& fx, std::size_t at, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | fx.bytes[at + i];
  return v;
}

// The end of the ELF fixture's data segment's file bytes, which is the file's end.
std::uint64_t elf_data_file_end(const module_fixture& fx) {
  return get(fx, fx.data_region_start, 8) + get(fx, fx.data_region_start + 16, 8);
}

void pe_data_section_of_1792_mib(module_fixture& fx) {
  put(fx, fx.data_region_start - 4, 0x7000'0000, 4);
  put(fx, fx.image_size, 0x7000'2000, 4);
}

}  // namespace

void gnu_chain_into_a_huge_tail(module_fixture& fx) {
  const std::uint64_t file_end = elf_data_file_end(fx);
  put(fx, fx.data_region_start + 24, std::uint64_t{1} << 44, 8);  // p_memsz
  const std::size_t table = static_cast<std::size_t>(file_end - 64);
  std::fill(fx.bytes.begin() + static_cast<std::ptrdiff_t>(table), fx.bytes.end(), 0);
  put(fx, table, 1, 4);       // nbuckets
  put(fx, table + 4, 1, 4);   // symoffset
  put(fx, table + 8, 1, 4);   // bloom words
  put(fx, table + 12, 0, 4);  // bloom shift
  put(fx, table + 16, ~std::uint64_t{0}, 8);
  put(fx, table + 24, 1, 4);  // bucket 0
  put(fx, fx.hash_pointer, table, 8);
}

void symbol_table_in_a_huge_tail(module_fixture& fx) {
  const std::uint64_t file_end = elf_data_file_end(fx);
  gnu_chain_into_a_huge_tail(fx);
  put(fx, fx.symtab_pointer, file_end + 256, 8);
}

void sysv_chain_loop_of_full_nchain(module_fixture& fx) {
  put(fx, fx.hash_table + 4, 0xFFFF'FFFF, 4);
  put(fx, fx.hash_chain, 1, 4);
}

void pe_export_names_past_the_file(module_fixture& fx) {
  pe_data_section_of_1792_mib(fx);
  put(fx, fx.export_names_count, 0x1000'0000, 4);
  put(fx, fx.export_name_address, 0, 8);  // the names of ours gone: nothing ends the walk
}

void pe_export_functions_past_the_file(module_fixture& fx) {
  pe_data_section_of_1792_mib(fx);
  put(fx, fx.export_names_count - 4, 0x1000'0000, 4);  // NumberOfFunctions, before it
}

std::span<const crafted_fixture> crafted_fixtures() {
  static const crafted_fixture all[] = {
      {"gnu_chain_into_a_huge_tail.so", fixture_kind::elf_gnu_hash, gnu_chain_into_a_huge_tail},
      {"symbol_table_in_a_huge_tail.so", fixture_kind::elf_gnu_hash, symbol_table_in_a_huge_tail},
      {"sysv_chain_loop.so", fixture_kind::elf, sysv_chain_loop_of_full_nchain},
      {"export_names_past_the_file.dll", fixture_kind::pe, pe_export_names_past_the_file},
      {"export_functions_past_the_file.dll", fixture_kind::pe, pe_export_functions_past_the_file},
      {"rela_into_code.so", fixture_kind::elf,
       [](module_fixture& fx) { put(fx, fx.relocation_target, fx.code_offset, 8); }},
      {"relr_into_header.so", fixture_kind::elf_relr,
       [](module_fixture& fx) { put(fx, fx.relocation_target, 0x10, 8); }},
      {"base_relocation_into_headers.dll", fixture_kind::pe,
       [](module_fixture& fx) { put(fx, fx.relocation_target, 0, 4); }},
  };
  return all;
}

}  // namespace mcn::tests
