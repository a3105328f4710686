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
#include <vector>

namespace mcn::tests {

// elf_relr is the ELF fixture with its relocations packed as RELR instead of RELA.
enum class fixture_kind { elf, elf_relr, pe };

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
  std::size_t relocation_table_size;  // ELF only: the DT_RELASZ or DT_RELRSZ value
  std::size_t relocation_entry_size;  // ELF only: the DT_RELAENT or DT_RELRENT value
  std::size_t relocation_block_size;  // PE only: the relocation block's size field
  std::size_t export_names_count;     // PE only: NumberOfNames
  std::size_t export_name_address;    // PE: first AddressOfNames entry / ELF: st_name of mcn_main
  std::size_t export_function;        // PE only: first export address table entry
  std::size_t characteristics;        // PE only: the file header's Characteristics
  std::size_t hash_chain;             // ELF only: the hash chain entry after mcn_main
};

module_fixture build_fixture(fixture_kind kind);

}  // namespace mcn::tests
