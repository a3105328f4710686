// SPDX-License-Identifier: MIT
// The static view of a module file: its bytes decoded as the platform loader would map
// them, without loading or running anything.
//
// Both file kinds decode on every platform: an ELF64 shared object for x86-64 or AArch64
// (program headers, dynamic section, dynamic symbols found through their hash table, RELA
// and RELR relocations) and a PE32+ x86-64 DLL (section table, export directory, base
// relocations).
// The image is placed at its own base (the PE image base, 0 for ELF), so every address in
// it is what the file itself states once its relocations are applied. Every offset, count
// and address taken from the file is checked before it is followed; a file that cannot be
// decoded is refused with one sentence saying why. Work is bounded by the file's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mcn::tools::image {

enum class file_kind { elf64, pe32_plus };

// The machine a module's code is for.
enum class machine { x86_64, aarch64 };

// "x86-64" or "AArch64".
std::string_view machine_name(machine m);

// One mapped range of the image: a PT_LOAD segment, a PE section, or the PE headers.
struct region {
  std::uint64_t start;        // address of the first byte
  std::uint64_t size;         // bytes mapped
  std::uint64_t file_offset;  // where the file-backed bytes begin
  std::uint64_t file_size;    // bytes backed by the file; the rest reads as zero
  bool readable, writable, executable;
  std::string name;  // section name, or "segment N"
};

// What the loader writes at `at` when it applies the file's relocations: `width` bytes (an
// address is 8; a 32-bit field 4; a copied object its size). Relocations that write nothing
// are not kept. Kept small: a PE file holds one relocation in two bytes.
struct relocation {
  std::uint64_t at;
  std::uint64_t value;  // the address written, when resolved (resolved ones are 8 bytes)
  std::uint64_t width = 8;
};

// A relocation whose value needs another library or running code.
struct unresolved_relocation {
  std::uint64_t at;
  std::string why;
};

// An export as the platform loader finds it.
struct exported {
  bool found = false;
  std::uint64_t address = 0;
};

// Where the export lookup reads names, as the decode found them.
struct export_tables {
  // ELF: the dynamic symbol and string tables and the hash tables that index them (0 when
  // absent).
  std::uint64_t symtab = 0, strtab = 0, strsz = 0, hash = 0, gnu_hash = 0;
  // PE: the export directory, relative to the base (a size of 0 when there is none).
  std::uint64_t directory_rva = 0, directory_size = 0;
};

struct module_image {
  file_kind kind{};
  machine arch = machine::x86_64;
  std::span<const unsigned char> file;
  std::uint64_t base = 0;       // address the module is counted from
  bool fixed_base = false;      // PE without relocations: it loads at its base or not at all
  std::vector<region> regions;  // sorted by address, disjoint
  std::vector<relocation> relocations;            // sorted by address, disjoint
  std::vector<unresolved_relocation> unresolved;  // sorted by address; each also in `relocations`
  export_tables exports;
  // PE: the import directory, relative to the base (a size of 0 when there is none).
  std::uint64_t import_directory_rva = 0, import_directory_size = 0;
  // ELF: the kinds of initialiser the loader runs when it loads the module, before any
  // export is called, by their dynamic tags ("DT_INIT", "DT_INIT_ARRAY",
  // "DT_PREINIT_ARRAY"); an array of no entries is none.
  std::vector<std::string_view> initialisers;

  // "ELF64 x86-64 shared object", "ELF64 AArch64 shared object" or "PE32+ x86-64 DLL".
  std::string kind_text() const;
  // "module+0x2000", or "module-0x10" below the base: never an absolute address.
  std::string where(std::uint64_t address) const;
  // The region holding all `size` bytes at `address`, or nullptr.
  const region* find(std::uint64_t address, std::uint64_t size) const;
  // A relocation whose bytes overlap [address, address + size), or nullptr.
  const relocation* relocated(std::uint64_t address, std::uint64_t size) const;
  // What the relocation at `at` depends on when it cannot be resolved, or nullptr.
  const std::string* unresolved_at(std::uint64_t at) const;
  // Copies `size` mapped bytes as the file holds them (no relocation applied); false when
  // they do not lie in one readable region.
  bool bytes(std::uint64_t address, std::uint64_t size, unsigned char* out) const;
};

// The unsigned little-endian value of the `width` bytes (at most 8) at `p`: how every field
// of a module file, and of the records it carries, is read.
std::uint64_t le(const unsigned char* p, std::size_t width);

// "module+0x2000" for `address` in a module counted from `base`, or "module-0x10" below
// it: never an absolute address.
std::string where(std::uint64_t address, std::uint64_t base);

// Checks that every header of a file of `kind`, and every range of its bytes that a loader
// maps, lies inside the file: empty when it does, else the reason, one sentence without a
// trailing period. A file for another machine than `arch` is refused. decode() starts with
// it; loaded_library runs it before the platform loader sees a file.
std::string check_container(std::span<const unsigned char> file, file_kind kind, machine arch);

// Decodes `file` (which must outlive the result). False with `error` set when the file is
// no decodable module (ELF for x86-64 or AArch64, PE for x86-64): the reason is one
// sentence without a trailing period.
bool decode(std::span<const unsigned char> file, module_image& out, std::string& error);

// Looks up each of `names` (out[i] for names[i]) as the platform loader would: ELF through
// the dynamic symbols' hash table (a defined, visible function), PE through the export name
// table. False with `error` when a table on the way cannot be read, or an export found is
// forwarded to another library; a name that is simply absent is not found.
bool find_exports(const module_image& im, std::span<const std::string_view> names,
                  std::span<exported> out, std::string& error);

// PE: the export with `ordinal`, not found when the export table has no such entry. ELF
// files have no ordinals: never found.
bool find_export_by_ordinal(const module_image& im, std::uint32_t ordinal, exported& out,
                            std::string& error);

// A function that a PE image imports: the library's name and the function's, or "#N" for
// one imported by ordinal.
struct imported {
  std::string library;
  std::string name;
};

// The most imports find_imports reads; a module of ours has one.
inline constexpr std::size_t IMPORTS_READ = 256;

// PE: every function the image imports, in the order of its import directory, at most
// IMPORTS_READ of them (`more` is set when there are others). ELF files: none. False with
// `error` when a table on the way is not mapped.
bool find_imports(const module_image& im, std::vector<imported>& out, bool& more,
                  std::string& error);

}  // namespace mcn::tools::image
