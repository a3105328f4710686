// SPDX-License-Identifier: MIT
// Small crafted module files for mcn info's decoder: a minimal ELF64 shared object (with
// RELA or with RELR relocations) and a minimal PE32+ DLL, a few KiB each, that carry well-formed
// identification records and decode without a violation. Tests patch single fields (the offsets
// below) to show each refusal; the fuzz seeds start from them.
//
// The code of both is never run: mcn_main is `lea block(%rip), %rax; ret`, the other
// entry points are a `ret`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace mcn::tests {

// elf_relr is the ELF fixture with its relocations packed as RELR instead of RELA;
// elf_gnu_hash has a GNU hash table instead of the SysV one; elf_aarch64 is the ELF fixture
// for AArch64 (its machine and relocation types; its code stays the x86-64 bytes, which
// nothing runs).
enum class fixture_kind { elf, elf_relr, elf_gnu_hash, elf_aarch64, pe };

struct module_fixture {
  std::vector<unsigned char> bytes;
  std::uint64_t data_address;         // address of the data region (records first)
  std::size_t code_offset;            // file offset of mcn_main's first byte
  std::size_t data_region_start;      // ELF p_vaddr / PE VirtualAddress of the data region
  std::size_t code_region_size;       // ELF p_memsz (p_filesz 8 bytes before) / PE VirtualSize
                                      // (SizeOfRawData 8 bytes after)
  std::size_t text_value_at;          // what the build_stream entry is relocated to: ELF addend,
                                      // PE the slot's bytes
  std::size_t relocation_target;      // ELF first r_offset or RELR entry / PE the block's page
                                      // RVA
  std::size_t text_relocation;        // the build_stream entry's relocation: ELF its r_info, PE
                                      // its 2-byte entry in the block (not in elf_relr)
  std::size_t relocation_table_size;  // ELF: the DT_RELASZ or DT_RELRSZ value / PE: the base
                                      // relocation directory's size
  std::size_t relocation_entry_size;  // ELF only: the DT_RELAENT or DT_RELRENT value
  std::size_t relocation_block_size;  // PE only: the relocation block's size field
  std::size_t export_names_count;     // PE only: NumberOfNames
  std::size_t export_name_address;    // PE: first AddressOfNames entry / ELF: st_name of mcn_main
  std::size_t export_function;        // PE only: first export address table entry
  std::size_t characteristics;        // PE only: the file header's Characteristics
  std::size_t hash_chain;             // ELF only: the SysV hash chain entry after mcn_main
  std::size_t hash_table;             // ELF only: the hash table in use (address = offset)
  std::size_t hash_pointer;           // ELF only: the DT_HASH or DT_GNU_HASH value
  std::size_t symtab_pointer;         // ELF only: the DT_SYMTAB value
  std::size_t spare_dynamic;          // ELF only: a dynamic entry (DT_SYMENT, 24) that may be
                                      // overwritten with another tag and value
  std::size_t image_size;             // PE only: the optional header's SizeOfImage
};

module_fixture build_fixture(fixture_kind kind);

// Hostile patches of the fixtures: tables that claim more than the file holds, so that a
// walk bounded only by their own counts would run for hours on a file of a few KiB.
//
// The ELF fixture's data segment mapped with a zero-filled tail of 2^44 bytes, and a GNU
// hash table in its last 64 file bytes (for elf_gnu_hash): one bucket whose chain runs from
// symbol 1 into the tail, a bloom filter that admits every name.
void gnu_chain_into_a_huge_tail(module_fixture& fx);
// The same, with DT_SYMTAB 256 bytes into the tail.
void symbol_table_in_a_huge_tail(module_fixture& fx);
// The SysV table (elf) claiming 0xffffffff chain entries, its chain looping.
void sysv_chain_loop_of_full_nchain(module_fixture& fx);
// The PE data section mapped 1792 MiB long (its file bytes unchanged), with 2^28 export
// names (none of them ours), or 2^28 exported functions.
void pe_export_names_past_the_file(module_fixture& fx);
void pe_export_functions_past_the_file(module_fixture& fx);

// Every hostile variant by name, for the fuzz seeds: the patches above, and relocations
// aimed at mcn_main's code and at the file's headers.
struct crafted_fixture {
  const char* name;
  fixture_kind kind;
  void (*patch)(module_fixture&);
};
std::span<const crafted_fixture> crafted_fixtures();

}  // namespace mcn::tests
