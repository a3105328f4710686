// Decoding of ELF64 and PE32+ module files into a module_image.
//
// Every number read from the file is a claim to check: offsets and sizes against the file,
// addresses against the mapped regions, counts against the bytes that would hold them.
// Loops run over entries that are already known to lie inside the file, or are bounded by
// a count that was checked that way, so no file makes the decoder read outside its bytes
// or run for longer than a pass over them.
#include "tools/module_image.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "qodx4471.h"

namespace mcn::tools::image {
namespace {

std::uint64_t le(const unsigned char* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

// [offset, offset + size) inside `total` bytes, without overflow.
bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

// Reads little-endian fields of the file at offsets checked by the caller.
struct file_reader {
  std::span<const unsigned char> f;
  std::uint64_t u(std::uint64_t at, std::size_t width) const { return le(f.data() + at, width); }
  bool has(std::uint64_t at, std::uint64_t size) const { return fits(at, size, f.size()); }
};

constexpr std::size_t WORD = 8;  // every address of an x86-64 image

// ELF64.
constexpr std::size_t ELF_HEADER_SIZE = 64;
constexpr std::size_t ELF_PHDR_SIZE = 56;
constexpr std::size_t ELF_SHDR_SIZE = 64;
constexpr unsigned ELF_CLASS_64 = 2;
constexpr unsigned ELF_DATA_LE = 1;
constexpr unsigned ELF_TYPE_DYN = 3;
constexpr unsigned ELF_MACHINE_X86_64 = 62;
constexpr unsigned ELF_PN_XNUM = 0xFFFF;  // program header count kept elsewhere
constexpr unsigned PT_NULL = 0;           // an unused entry, with no file range
constexpr unsigned PT_LOAD = 1;
constexpr unsigned PT_DYNAMIC = 2;
constexpr unsigned PF_X = 1, PF_W = 2, PF_R = 4;
constexpr std::size_t DYN_SIZE = 16;
constexpr std::uint64_t DT_NULL = 0, DT_HASH = 4, DT_STRTAB = 5, DT_SYMTAB = 6, DT_RELA = 7,
                        DT_RELASZ = 8, DT_RELAENT = 9, DT_STRSZ = 10, DT_SYMENT = 11, DT_REL = 17,
                        DT_PLTREL = 20, DT_JMPREL = 23, DT_PLTRELSZ = 2, DT_RELR = 36,
                        DT_GNU_HASH = 0x6FFF'FEF5;
constexpr std::size_t SYM_SIZE = 24;
constexpr std::size_t RELA_SIZE = 24;
constexpr unsigned R_X86_64_NONE = 0, R_X86_64_64 = 1, R_X86_64_GLOB_DAT = 6,
                   R_X86_64_JUMP_SLOT = 7, R_X86_64_RELATIVE = 8, R_X86_64_IRELATIVE = 37;
constexpr unsigned STT_FUNC = 2;
constexpr unsigned STB_GLOBAL = 1, STB_WEAK = 2;
constexpr unsigned STV_DEFAULT = 0, STV_PROTECTED = 3;
constexpr unsigned SHN_UNDEF = 0;
constexpr unsigned SHT_NOBITS = 8;
// Names are read no further than a comparison or a message needs, so that no table of
// many long names makes the decoder's work grow with their length.
constexpr std::size_t NAME_COMPARED = 16;  // longer than either export's name
static_assert(NAME_COMPARED > sizeof MCN_MAIN_NAME && NAME_COMPARED > sizeof MCN_VXVERCN1_NAME);
constexpr std::size_t NAME_SHOWN = 64;  // in a message

// PE32+.
constexpr std::uint64_t PE_SIGNATURE = 0x0000'4550;  // "PE\0\0"
constexpr std::size_t DOS_LFANEW_OFFSET = 0x3C;
constexpr unsigned PE_MACHINE_AMD64 = 0x8664;
constexpr unsigned PE_FILE_RELOCS_STRIPPED = 0x0001, PE_FILE_DLL = 0x2000;
constexpr unsigned PE_MAGIC_PE32_PLUS = 0x20B;
constexpr std::size_t PE_FILE_HEADER_SIZE = 20;
constexpr std::size_t PE_OPTIONAL_FIXED = 112;  // optional header up to its data directories
constexpr std::size_t PE_SECTION_HEADER_SIZE = 40;
constexpr std::size_t PE_EXPORT_DIRECTORY_SIZE = 40;
constexpr unsigned PE_DIR_EXPORT = 0, PE_DIR_BASERELOC = 5;
constexpr std::uint32_t SCN_MEM_EXECUTE = 0x2000'0000, SCN_MEM_READ = 0x4000'0000,
                        SCN_MEM_WRITE = 0x8000'0000;
constexpr unsigned REL_BASED_ABSOLUTE = 0, REL_BASED_DIR64 = 10;
constexpr std::size_t BASERELOC_BLOCK_HEADER = 8;
constexpr std::size_t COFF_SYMBOL_SIZE = 18;

constexpr std::size_t READ_CHUNK = std::size_t{1} << 16;

// ---- The container --------------------------------------------------------------------
// Before any offset is followed, each header and each range of file bytes that a loader
// would map is checked to lie inside the file. The decoder below and the platform loader
// (for loaded_library) both rely on it: a library cut short would otherwise be mapped with
// pages past the end of the file, and touching them ends the process.

std::string check_elf_container(const file_reader& rd) {
  if (!rd.has(0, ELF_HEADER_SIZE) || std::memcmp(rd.f.data(),
                                                 "\x7F"
                                                 "ELF",
                                                 4) != 0)
    return "not an ELF file";
  if (rd.f[4] != ELF_CLASS_64 || rd.f[5] != ELF_DATA_LE)
    return "not a 64-bit little-endian ELF file";
  if (rd.u(16, 2) != ELF_TYPE_DYN) return "not an ELF shared object";
  if (rd.u(18, 2) != ELF_MACHINE_X86_64) return "not an x86-64 ELF file";
  const std::uint64_t phoff = rd.u(32, 8), shoff = rd.u(40, 8);
  const std::uint64_t phentsize = rd.u(54, 2), phnum = rd.u(56, 2);
  const std::uint64_t shentsize = rd.u(58, 2), shnum = rd.u(60, 2);
  if (phnum == 0 || phnum == ELF_PN_XNUM || phentsize != ELF_PHDR_SIZE)
    return "ELF program headers: " + std::to_string(phnum) + " of " + std::to_string(phentsize) +
           " bytes";
  if (!rd.has(phoff, phnum * ELF_PHDR_SIZE)) return "file is truncated (program headers)";
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t at = phoff + i * ELF_PHDR_SIZE;
    if (rd.u(at, 4) == PT_NULL) continue;
    if (!rd.has(rd.u(at + 8, 8), rd.u(at + 32, 8)))
      return "file is truncated (segment " + std::to_string(i) + " data)";
  }
  if (shnum != 0) {
    if (shentsize != ELF_SHDR_SIZE) return "ELF section header size is not 64";
    if (!rd.has(shoff, shnum * ELF_SHDR_SIZE)) return "file is truncated (section headers)";
    for (std::uint64_t i = 0; i < shnum; ++i) {
      const std::uint64_t at = shoff + i * ELF_SHDR_SIZE;
      if (rd.u(at + 4, 4) == SHT_NOBITS) continue;
      if (!rd.has(rd.u(at + 24, 8), rd.u(at + 32, 8))) return "file is truncated (section data)";
    }
  }
  return {};
}

std::string check_pe_container(const file_reader& rd) {
  if (!rd.has(DOS_LFANEW_OFFSET, 4) || rd.f[0] != 'M' || rd.f[1] != 'Z') return "not a PE file";
  const std::uint64_t nt = rd.u(DOS_LFANEW_OFFSET, 4);
  if (!rd.has(nt, 4 + PE_FILE_HEADER_SIZE) || rd.u(nt, 4) != PE_SIGNATURE)
    return "not a PE file (no PE signature)";
  const std::uint64_t fh = nt + 4;
  if (rd.u(fh, 2) != PE_MACHINE_AMD64) return "not an x86-64 PE file";
  const std::uint64_t sections = rd.u(fh + 2, 2), optional_size = rd.u(fh + 16, 2);
  const std::uint64_t opt = fh + PE_FILE_HEADER_SIZE;
  if (optional_size < PE_OPTIONAL_FIXED || !rd.has(opt, optional_size))
    return "file is truncated (optional header)";
  if (rd.u(opt, 2) != PE_MAGIC_PE32_PLUS) return "not a PE32+ image";
  if (!rd.has(0, rd.u(opt + 60, 4))) return "file is truncated (headers)";
  const std::uint64_t table = opt + optional_size;
  if (!rd.has(table, sections * PE_SECTION_HEADER_SIZE)) return "file is truncated (section table)";
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t at = table + i * PE_SECTION_HEADER_SIZE;
    const std::uint64_t raw_size = rd.u(at + 16, 4), raw_offset = rd.u(at + 20, 4);
    if (raw_size != 0 && !rd.has(raw_offset, raw_size))
      return "file is truncated (section " + std::to_string(i) + " data)";
  }
  // The loader never reads the COFF symbols at the end of the file, so only this check
  // sees a file cut short there.
  const std::uint64_t symbols = rd.u(fh + 8, 4), symbol_count = rd.u(fh + 12, 4);
  if (symbols != 0) {
    const std::uint64_t strings = symbols + symbol_count * COFF_SYMBOL_SIZE;
    if (!rd.has(symbols, symbol_count * COFF_SYMBOL_SIZE + 4) || !rd.has(strings, rd.u(strings, 4)))
      return "file is truncated (symbol table)";
  }
  return {};
}

// A path given in UTF-8, as the platform's file functions take it (wide on Windows).
std::filesystem::path native_path(const std::string& utf8) {
  try {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
  } catch (const std::exception&) {
    return std::filesystem::path(utf8);  // not UTF-8: the bytes as the system takes them
  }
}

// Checks the regions: none empty, none overlapping, all in address order.
bool check_regions(std::vector<region>& regions, std::string& error) {
  if (regions.empty()) {
    error = "no mapped segments or sections";
    return false;
  }
  for (const region& r : regions)
    if (r.size == 0) {
      error = r.name + " is empty";
      return false;
    }
  std::sort(regions.begin(), regions.end(),
            [](const region& a, const region& b) { return a.start < b.start; });
  for (std::size_t i = 1; i < regions.size(); ++i)
    if (regions[i].start - regions[i - 1].start < regions[i - 1].size) {
      error = regions[i - 1].name + " and " + regions[i].name + " overlap";
      return false;
    }
  return true;
}

// Reads the NUL-terminated name at `address`, at most `limit` characters of it (a longer
// name comes back cut to `limit`); false when its bytes leave the mapped image first.
bool name_at(const module_image& im, std::uint64_t address, std::string& out, std::size_t limit) {
  out.clear();
  for (std::uint64_t a = address; a - address < limit; ++a) {
    unsigned char c;
    if (!im.bytes(a, 1, &c)) return false;
    if (c == 0) return true;
    out.push_back(static_cast<char>(c));
  }
  return true;
}

// Reads `width` bytes at `address` as a number; false when they are not mapped.
bool number_at(const module_image& im, std::uint64_t address, std::size_t width, std::uint64_t& v) {
  unsigned char b[WORD];
  if (width > WORD || !im.bytes(address, width, b)) return false;
  v = le(b, width);
  return true;
}

bool sort_relocations(std::vector<relocation>& rel, std::vector<unresolved_relocation>& open,
                      std::string& error) {
  std::sort(
      open.begin(), open.end(),
      [](const unresolved_relocation& a, const unresolved_relocation& b) { return a.at < b.at; });
  std::sort(rel.begin(), rel.end(),
            [](const relocation& a, const relocation& b) { return a.at < b.at; });
  for (std::size_t i = 1; i < rel.size(); ++i)
    if (rel[i].at - rel[i - 1].at < WORD) {
      error = "relocations at " + hex(rel[i - 1].at) + " and " + hex(rel[i].at) + " overlap";
      return false;
    }
  return true;
}

// ---- ELF ------------------------------------------------------------------------------

struct elf_dynamic {
  std::uint64_t symtab = 0, strtab = 0, strsz = 0, syment = SYM_SIZE;
  std::uint64_t hash = 0, gnu_hash = 0;
  std::uint64_t rela = 0, relasz = 0, relaent = RELA_SIZE;
  std::uint64_t jmprel = 0, pltrelsz = 0, pltrel = DT_RELA;
  bool has_symtab = false, has_strtab = false, has_rela = false, has_jmprel = false;
};

struct elf_symbol {
  std::uint64_t name, value;
  unsigned type, bind, visibility, section;
};

bool elf_symbol_at(const module_image& im, const elf_dynamic& d, std::uint64_t index,
                   elf_symbol& s) {
  unsigned char b[SYM_SIZE];
  if (index > (~std::uint64_t{0} - d.symtab) / SYM_SIZE) return false;
  if (!im.bytes(d.symtab + index * SYM_SIZE, SYM_SIZE, b)) return false;
  s.name = le(b, 4);
  s.type = b[4] & 0xF;
  s.bind = b[4] >> 4;
  s.visibility = b[5] & 0x3;
  s.section = static_cast<unsigned>(le(b + 6, 2));
  s.value = le(b + 8, 8);
  return true;
}

bool elf_symbol_name(const module_image& im, const elf_dynamic& d, const elf_symbol& s,
                     std::string& out, std::size_t limit) {
  return s.name < d.strsz && name_at(im, d.strtab + s.name, out, limit) &&
         s.name + out.size() < d.strsz;
}

// The most symbols the symbol table's region can hold: the bound of every chain walk.
std::uint64_t elf_symbol_room(const module_image& im, const elf_dynamic& d) {
  const region* r = im.find(d.symtab, 1);
  return r == nullptr ? 0 : (r->start + r->file_size - d.symtab) / SYM_SIZE;
}

std::uint32_t sysv_hash(std::string_view name) {
  std::uint32_t h = 0;
  for (const char ch : name) {
    h = (h << 4) + static_cast<unsigned char>(ch);
    const std::uint32_t g = h & 0xF000'0000;
    if (g != 0) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

std::uint32_t gnu_hash(std::string_view name) {
  std::uint32_t h = 5381;
  for (const char ch : name) h = h * 33 + static_cast<unsigned char>(ch);
  return h;
}

// Finds a defined, visible function by name through the hash table, as the dynamic loader
// does. Returns false with `error` for a table that cannot be walked; `found` says whether
// the name is there.
bool elf_lookup(const module_image& im, const elf_dynamic& d, std::string_view name,
                elf_symbol& sym, bool& found, std::string& error) {
  found = false;
  const std::uint64_t room = elf_symbol_room(im, d);
  std::string got;
  bool bad_name = false;
  const auto matches = [&](std::uint64_t index) {
    if (!elf_symbol_at(im, d, index, sym)) return false;
    if (!elf_symbol_name(im, d, sym, got, name.size() + 1)) {
      bad_name = true;
      error = "symbol " + std::to_string(index) + "'s name lies outside the string table";
      return true;
    }
    return got == name;
  };
  if (d.gnu_hash != 0) {
    std::uint64_t nbuckets, symoffset, bloom_size, bloom_shift;
    if (!number_at(im, d.gnu_hash, 4, nbuckets) || !number_at(im, d.gnu_hash + 4, 4, symoffset) ||
        !number_at(im, d.gnu_hash + 8, 4, bloom_size) ||
        !number_at(im, d.gnu_hash + 12, 4, bloom_shift)) {
      error = "GNU hash table header is not mapped";
      return false;
    }
    if (nbuckets == 0 || bloom_size == 0 || (bloom_size & (bloom_size - 1)) != 0) {
      error = "GNU hash table has " + std::to_string(nbuckets) + " buckets and a bloom filter of " +
              std::to_string(bloom_size) + " words";
      return false;
    }
    const std::uint32_t h = gnu_hash(name);
    const std::uint64_t bloom = d.gnu_hash + 16;
    std::uint64_t word;
    if (!number_at(im, bloom + WORD * ((h / 64) & (bloom_size - 1)), WORD, word)) {
      error = "GNU hash bloom filter is not mapped";
      return false;
    }
    const std::uint64_t mask =
        std::uint64_t{1} << (h % 64) | std::uint64_t{1} << ((h >> (bloom_shift & 31)) % 64);
    if ((word & mask) != mask) return true;
    const std::uint64_t buckets = bloom + WORD * bloom_size;
    std::uint64_t index;
    if (!number_at(im, buckets + 4 * (h % nbuckets), 4, index)) {
      error = "GNU hash buckets are not mapped";
      return false;
    }
    if (index == 0) return true;
    if (index < symoffset) {
      error = "GNU hash bucket names a symbol below the table's first";
      return false;
    }
    const std::uint64_t chains = buckets + 4 * nbuckets;
    for (std::uint64_t steps = 0;; ++steps, ++index) {
      std::uint64_t link;
      if (steps > room || !number_at(im, chains + 4 * (index - symoffset), 4, link)) {
        error = "GNU hash chain does not end inside the symbol table";
        return false;
      }
      if ((link | 1) == (h | 1u) && matches(index)) break;
      if ((link & 1) != 0) return true;
    }
  } else if (d.hash != 0) {
    std::uint64_t nbucket, nchain;
    if (!number_at(im, d.hash, 4, nbucket) || !number_at(im, d.hash + 4, 4, nchain) ||
        nbucket == 0) {
      error = "hash table header is not mapped or has no buckets";
      return false;
    }
    std::uint64_t index;
    if (!number_at(im, d.hash + 8 + 4 * (sysv_hash(name) % nbucket), 4, index)) {
      error = "hash table buckets are not mapped";
      return false;
    }
    const std::uint64_t chains = d.hash + 8 + 4 * nbucket;
    for (std::uint64_t steps = 0; index != 0; ++steps) {
      // Each step names a symbol of the table: more steps than symbols is a loop.
      if (steps > nchain || steps > room || index >= nchain) {
        error = "hash chain loops or leaves the table";
        return false;
      }
      if (matches(index)) break;
      if (!number_at(im, chains + 4 * index, 4, index)) {
        error = "hash table chains are not mapped";
        return false;
      }
    }
    if (index == 0) return true;
  } else {
    error = "no symbol hash table (DT_HASH or DT_GNU_HASH)";
    return false;
  }
  if (bad_name) return false;
  found = sym.section != SHN_UNDEF && sym.type == STT_FUNC &&
          (sym.bind == STB_GLOBAL || sym.bind == STB_WEAK) &&
          (sym.visibility == STV_DEFAULT || sym.visibility == STV_PROTECTED);
  return true;
}

bool elf_relocations(module_image& im, const elf_dynamic& d, std::uint64_t table,
                     std::uint64_t size, std::string& error) {
  if (size % RELA_SIZE != 0) {
    error = "relocation table size " + std::to_string(size) + " is no multiple of 24";
    return false;
  }
  const region* r = im.find(table, size);
  if (size != 0 && (r == nullptr || table + size - r->start > r->file_size)) {
    error = "relocation table at " + im.where(table) + " is not inside a mapped segment";
    return false;
  }
  for (std::uint64_t at = table; at - table < size; at += RELA_SIZE) {
    unsigned char b[RELA_SIZE] = {};
    im.bytes(at, RELA_SIZE, b);
    const std::uint64_t offset = le(b, 8), info = le(b + 8, 8), addend = le(b + 16, 8);
    const auto type = static_cast<unsigned>(info & 0xFFFF'FFFF);
    const std::uint64_t symbol = info >> 32;
    if (type == R_X86_64_NONE) continue;
    if (im.find(offset, WORD) == nullptr) {
      error = "relocation at " + im.where(offset) + " lies outside the image";
      return false;
    }
    relocation rel{offset, addend};
    std::string why;
    switch (type) {
      case R_X86_64_RELATIVE:
        break;
      case R_X86_64_64:
      case R_X86_64_GLOB_DAT:
      case R_X86_64_JUMP_SLOT: {
        elf_symbol s{};
        std::string name;
        if (symbol >= elf_symbol_room(im, d) || !elf_symbol_at(im, d, symbol, s) ||
            !elf_symbol_name(im, d, s, name, NAME_SHOWN)) {
          error = "relocation at " + im.where(offset) + " names symbol " + std::to_string(symbol) +
                  ", which is not in the symbol table";
          return false;
        }
        if (s.section == SHN_UNDEF) {
          why = "the address of " + (name.empty() ? "symbol " + std::to_string(symbol) : name) +
                " from another library";
        } else {
          rel.value = s.value + (type == R_X86_64_64 ? addend : 0);
        }
        break;
      }
      case R_X86_64_IRELATIVE:
        why = "a resolver function the loader would run";
        break;
      default:
        why = "a relocation of type " + std::to_string(type);
        break;
    }
    im.relocations.push_back(rel);
    if (!why.empty()) im.unresolved.push_back({offset, std::move(why)});
  }
  return true;
}

// After check_elf_container: the header and the program headers lie inside the file.
bool decode_elf(std::span<const unsigned char> f, module_image& im, std::string& error) {
  const file_reader rd{f};
  const std::uint64_t phoff = rd.u(32, 8), phnum = rd.u(56, 2);
  im.kind = file_kind::elf64;
  im.base = 0;
  std::uint64_t dynamic = 0, dynamic_size = 0;
  bool has_dynamic = false;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t at = phoff + i * ELF_PHDR_SIZE;
    const std::uint64_t type = rd.u(at, 4), flags = rd.u(at + 4, 4);
    const std::uint64_t offset = rd.u(at + 8, 8), vaddr = rd.u(at + 16, 8);
    const std::uint64_t filesz = rd.u(at + 32, 8), memsz = rd.u(at + 40, 8);
    if (type == PT_DYNAMIC) {
      if (has_dynamic) {
        error = "two dynamic segments";
        return false;
      }
      has_dynamic = true;
      dynamic = vaddr;
      dynamic_size = memsz;
    }
    if (type != PT_LOAD) continue;
    const std::string name = "segment " + std::to_string(i);
    if (filesz > memsz || !fits(vaddr, memsz, ~std::uint64_t{0})) {
      error = name + " holds more file bytes than it maps, or wraps around";
      return false;
    }
    im.regions.push_back({vaddr, memsz, offset, filesz, (flags & PF_R) != 0, (flags & PF_W) != 0,
                          (flags & PF_X) != 0, name});
  }
  if (!check_regions(im.regions, error)) return false;
  if (!has_dynamic) {
    error = "no dynamic segment: not a shared object the loader could link";
    return false;
  }
  const region* dr = im.find(dynamic, dynamic_size);
  if (dynamic_size < DYN_SIZE || dr == nullptr ||
      dynamic + dynamic_size - dr->start > dr->file_size) {
    error = "dynamic segment is not inside a loaded segment";
    return false;
  }
  elf_dynamic d;
  for (std::uint64_t at = dynamic; at - dynamic + DYN_SIZE <= dynamic_size; at += DYN_SIZE) {
    unsigned char b[DYN_SIZE] = {};
    im.bytes(at, DYN_SIZE, b);
    const std::uint64_t tag = le(b, 8), value = le(b + 8, 8);
    if (tag == DT_NULL) break;
    switch (tag) {
      case DT_SYMTAB:
        d.symtab = value, d.has_symtab = true;
        break;
      case DT_STRTAB:
        d.strtab = value, d.has_strtab = true;
        break;
      case DT_STRSZ:
        d.strsz = value;
        break;
      case DT_SYMENT:
        d.syment = value;
        break;
      case DT_HASH:
        d.hash = value;
        break;
      case DT_GNU_HASH:
        d.gnu_hash = value;
        break;
      case DT_RELA:
        d.rela = value, d.has_rela = true;
        break;
      case DT_RELASZ:
        d.relasz = value;
        break;
      case DT_RELAENT:
        d.relaent = value;
        break;
      case DT_JMPREL:
        d.jmprel = value, d.has_jmprel = true;
        break;
      case DT_PLTRELSZ:
        d.pltrelsz = value;
        break;
      case DT_PLTREL:
        d.pltrel = value;
        break;
      case DT_REL:
        error = "REL relocations, which x86-64 objects do not use";
        return false;
      case DT_RELR:
        error = "RELR relocations, which this decoder does not read";
        return false;
      default:
        break;
    }
  }
  if (!d.has_symtab || !d.has_strtab || d.syment != SYM_SIZE ||
      im.find(d.symtab, SYM_SIZE) == nullptr || im.find(d.strtab, d.strsz) == nullptr) {
    error = "dynamic symbol or string table missing or not mapped";
    return false;
  }
  if (d.relaent != RELA_SIZE || (d.has_jmprel && d.pltrel != DT_RELA)) {
    error = "relocation entries are not RELA entries of 24 bytes";
    return false;
  }
  if (d.has_rela && !elf_relocations(im, d, d.rela, d.relasz, error)) return false;
  if (d.has_jmprel && !elf_relocations(im, d, d.jmprel, d.pltrelsz, error)) return false;
  if (!sort_relocations(im.relocations, im.unresolved, error)) return false;
  for (auto [name, out] : {std::pair<std::string_view, exported*>{MCN_MAIN_NAME, &im.mcn_main},
                           {MCN_VXVERCN1_NAME, &im.vxvercn1}}) {
    elf_symbol s{};
    bool found = false;
    if (!elf_lookup(im, d, name, s, found, error)) return false;
    if (found) *out = {true, s.value};
  }
  return true;
}

// ---- PE -------------------------------------------------------------------------------

struct pe_directory {
  std::uint64_t rva = 0, size = 0;
};

bool pe_exports(module_image& im, const pe_directory& dir, std::string& error) {
  if (dir.size == 0) return true;
  const std::uint64_t at = im.base + dir.rva;
  unsigned char d[PE_EXPORT_DIRECTORY_SIZE];
  if (!im.bytes(at, PE_EXPORT_DIRECTORY_SIZE, d)) {
    error = "export directory at " + im.where(at) + " is not inside a section";
    return false;
  }
  const std::uint64_t ordinal_base = le(d + 16, 4), functions = le(d + 20, 4),
                      names = le(d + 24, 4);
  const std::uint64_t function_table = im.base + le(d + 28, 4),
                      name_table = im.base + le(d + 32, 4), ordinal_table = im.base + le(d + 36, 4);
  if ((functions != 0 && im.find(function_table, 4 * functions) == nullptr) ||
      (names != 0 && (im.find(name_table, 4 * names) == nullptr ||
                      im.find(ordinal_table, 2 * names) == nullptr))) {
    error = "export table of " + std::to_string(functions) + " functions and " +
            std::to_string(names) + " names runs outside its section";
    return false;
  }
  // The address of export table entry `index`; forwarders name another library's export
  // and are never followed.
  const auto entry = [&](std::uint64_t index, std::string_view what, std::uint64_t& address) {
    std::uint64_t rva = 0;
    number_at(im, function_table + 4 * index, 4, rva);
    if (rva >= dir.rva && rva - dir.rva < dir.size) {
      std::string target;
      name_at(im, im.base + rva, target, NAME_SHOWN + 1);
      error = std::string(what) + " is forwarded to " +
              (target.size() <= NAME_SHOWN ? "\"" + target + "\"" : "another library");
      return false;
    }
    address = rva == 0 ? 0 : im.base + rva;
    return true;
  };
  for (std::uint64_t i = 0; i < names && !(im.mcn_main.found && im.vxvercn1.found); ++i) {
    std::uint64_t name_rva = 0, index = 0;
    number_at(im, name_table + 4 * i, 4, name_rva);
    number_at(im, ordinal_table + 2 * i, 2, index);
    std::string name;
    if (!name_at(im, im.base + name_rva, name, NAME_COMPARED)) {
      error = "export name " + std::to_string(i) + " at " + im.where(im.base + name_rva) +
              " is not inside a section";
      return false;
    }
    exported* out = name == MCN_MAIN_NAME       ? &im.mcn_main
                    : name == MCN_VXVERCN1_NAME ? &im.vxvercn1
                                                : nullptr;
    if (out == nullptr || out->found) continue;
    if (index >= functions) {
      error = "export " + name + " names entry " + std::to_string(index) + " of " +
              std::to_string(functions);
      return false;
    }
    std::uint64_t address;
    if (!entry(index, name, address)) return false;
    *out = {true, address};
  }
  for (auto [ordinal, out] :
       {std::pair<std::uint64_t, std::uint64_t*>{MCN_MAIN_ORDINAL, &im.ordinal_1},
        {MCN_VXVERCN1_ORDINAL, &im.ordinal_2}}) {
    if (ordinal < ordinal_base || ordinal - ordinal_base >= functions) continue;
    if (!entry(ordinal - ordinal_base, "ordinal " + std::to_string(ordinal), *out)) return false;
  }
  return true;
}

bool pe_base_relocations(module_image& im, const pe_directory& dir, std::string& error) {
  if (dir.size == 0) return true;
  const std::uint64_t table = im.base + dir.rva;
  const region* r = im.find(table, dir.size);
  if (r == nullptr || table + dir.size - r->start > r->file_size) {
    error = "base relocation table at " + im.where(table) + " is not inside a section";
    return false;
  }
  for (std::uint64_t at = table; at - table < dir.size;) {
    std::uint64_t page = 0, block = 0;
    if (dir.size - (at - table) < BASERELOC_BLOCK_HEADER) {
      error = "base relocation table ends inside a block header";
      return false;
    }
    number_at(im, at, 4, page);
    number_at(im, at + 4, 4, block);
    if (block < BASERELOC_BLOCK_HEADER || block % 2 != 0 || block > dir.size - (at - table)) {
      error = "base relocation block of " + std::to_string(block) + " bytes at " + im.where(at) +
              (block < BASERELOC_BLOCK_HEADER ? " (the table would never end)"
                                              : " does not fit the table");
      return false;
    }
    for (std::uint64_t e = at + BASERELOC_BLOCK_HEADER; e < at + block; e += 2) {
      std::uint64_t word = 0;
      number_at(im, e, 2, word);
      const auto type = static_cast<unsigned>(word >> 12);
      if (type == REL_BASED_ABSOLUTE) continue;
      const std::uint64_t target = im.base + page + (word & 0xFFF);
      if (type != REL_BASED_DIR64) {
        error = "base relocation of type " + std::to_string(type) + " at " + im.where(target) +
                ", which x86-64 images do not use";
        return false;
      }
      std::uint64_t value = 0;
      if (!number_at(im, target, WORD, value)) {
        error = "base relocation at " + im.where(target) + " lies outside the image";
        return false;
      }
      im.relocations.push_back({target, value});
    }
    at += block;
  }
  return sort_relocations(im.relocations, im.unresolved, error);
}

// After check_pe_container: the headers, the optional header and the section table lie
// inside the file.
bool decode_pe(std::span<const unsigned char> f, module_image& im, std::string& error) {
  const file_reader rd{f};
  const std::uint64_t fh = rd.u(DOS_LFANEW_OFFSET, 4) + 4;
  const std::uint64_t sections = rd.u(fh + 2, 2), optional_size = rd.u(fh + 16, 2);
  im.fixed_base = (rd.u(fh + 18, 2) & PE_FILE_RELOCS_STRIPPED) != 0;
  if ((rd.u(fh + 18, 2) & PE_FILE_DLL) == 0) {
    error = "PE image is not a DLL";
    return false;
  }
  const std::uint64_t opt = fh + PE_FILE_HEADER_SIZE;
  im.kind = file_kind::pe32_plus;
  im.base = rd.u(opt + 24, 8);
  const std::uint64_t image_size = rd.u(opt + 56, 4), headers_size = rd.u(opt + 60, 4);
  const std::uint64_t directories = rd.u(opt + 108, 4);
  if (directories > (optional_size - PE_OPTIONAL_FIXED) / 8) {
    error = "PE data directories run past the optional header";
    return false;
  }
  if (!fits(im.base, image_size, ~std::uint64_t{0}) || headers_size == 0 ||
      headers_size > image_size || !rd.has(0, headers_size)) {
    error = "PE image of " + std::to_string(image_size) + " bytes with " +
            std::to_string(headers_size) + " bytes of headers does not fit the file";
    return false;
  }
  const auto directory = [&](unsigned index) {
    pe_directory d;
    if (index < directories) {
      d.rva = rd.u(opt + PE_OPTIONAL_FIXED + 8 * index, 4);
      d.size = rd.u(opt + PE_OPTIONAL_FIXED + 8 * index + 4, 4);
    }
    return d;
  };
  const std::uint64_t table = opt + optional_size;
  im.regions.push_back({im.base, headers_size, 0, headers_size, true, false, false, "headers"});
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t at = table + i * PE_SECTION_HEADER_SIZE;
    std::string name;
    for (std::size_t c = 0; c < 8 && f[at + c] != 0; ++c)
      name.push_back(static_cast<char>(f[at + c]));
    name = "section " + std::to_string(i) + " (" + name + ")";
    std::uint64_t size = rd.u(at + 8, 4);
    const std::uint64_t rva = rd.u(at + 12, 4), raw_size = rd.u(at + 16, 4),
                        raw_offset = rd.u(at + 20, 4), flags = rd.u(at + 36, 4);
    if (size == 0) size = raw_size;
    if (!fits(rva, size, image_size)) {
      error = name + " lies outside the image";
      return false;
    }
    const std::uint64_t backed = std::min(raw_size, size);
    if (backed != 0 && !rd.has(raw_offset, backed)) {
      error = "file is truncated (" + name + " data)";
      return false;
    }
    im.regions.push_back({im.base + rva, size, raw_offset, backed, (flags & SCN_MEM_READ) != 0,
                          (flags & SCN_MEM_WRITE) != 0, (flags & SCN_MEM_EXECUTE) != 0, name});
  }
  if (!check_regions(im.regions, error)) return false;
  return pe_base_relocations(im, directory(PE_DIR_BASERELOC), error) &&
         pe_exports(im, directory(PE_DIR_EXPORT), error);
}

}  // namespace

std::string_view module_image::kind_text() const {
  return kind == file_kind::elf64 ? "ELF64 x86-64 shared object" : "PE32+ x86-64 DLL";
}

std::string where(std::uint64_t address, std::uint64_t base) {
  return address >= base ? "module+" + hex(address - base) : "module-" + hex(base - address);
}

std::string module_image::where(std::uint64_t address) const { return image::where(address, base); }

const region* module_image::find(std::uint64_t address, std::uint64_t size) const {
  auto it = std::upper_bound(regions.begin(), regions.end(), address,
                             [](std::uint64_t a, const region& r) { return a < r.start; });
  if (it == regions.begin()) return nullptr;
  --it;
  const std::uint64_t into = address - it->start;
  return into < it->size && size <= it->size - into ? &*it : nullptr;
}

const relocation* module_image::relocated(std::uint64_t address, std::uint64_t size) const {
  // The one relocation that could overlap is the last starting before address + size.
  const std::uint64_t end = size > ~std::uint64_t{0} - address ? ~std::uint64_t{0} : address + size;
  auto it = std::lower_bound(relocations.begin(), relocations.end(), end,
                             [](const relocation& r, std::uint64_t a) { return r.at < a; });
  if (it == relocations.begin()) return nullptr;
  --it;
  return it->at + WORD > address ? &*it : nullptr;
}

const std::string* module_image::unresolved_at(std::uint64_t at) const {
  auto it =
      std::lower_bound(unresolved.begin(), unresolved.end(), at,
                       [](const unresolved_relocation& u, std::uint64_t a) { return u.at < a; });
  return it != unresolved.end() && it->at == at ? &it->why : nullptr;
}

bool module_image::bytes(std::uint64_t address, std::uint64_t size, unsigned char* out) const {
  const region* r = find(address, size);
  if (r == nullptr || !r->readable) return false;
  const std::uint64_t into = address - r->start;
  for (std::uint64_t i = 0; i < size; ++i)
    out[i] = into + i < r->file_size ? file[r->file_offset + into + i] : 0;
  return true;
}

bool has_module_magic(std::span<const unsigned char> head) {
  return (head.size() >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' &&
          head[3] == 'F') ||
         (head.size() >= 2 && head[0] == 'M' && head[1] == 'Z');
}

std::string check_container(std::span<const unsigned char> file, file_kind kind) {
  const file_reader rd{file};
  return kind == file_kind::pe32_plus ? check_pe_container(rd) : check_elf_container(rd);
}

bool decode(std::span<const unsigned char> file, module_image& out, std::string& error) {
  out = module_image{};
  out.file = file;
  if (!has_module_magic(file)) {
    error = "not an ELF or PE file";
    return false;
  }
  const file_kind kind = file[0] == 'M' ? file_kind::pe32_plus : file_kind::elf64;
  error = check_container(file, kind);
  if (!error.empty()) return false;
  return kind == file_kind::pe32_plus ? decode_pe(file, out, error) : decode_elf(file, out, error);
}

bool read_module_file(const std::string& path, std::vector<unsigned char>& bytes,
                      std::string& error) {
  bytes.clear();
  const std::filesystem::path file_path = native_path(path);
  std::error_code ec;
  if (std::filesystem::is_directory(file_path, ec)) {
    error = path + ": is a directory";
    return false;
  }
  std::ifstream file(file_path, std::ios::binary);
  if (!file) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  // The magic first, then the size, then the rest, never more than a module can be.
  std::vector<char> chunk(READ_CHUNK);
  for (;;) {
    file.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(file.gcount());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    if (bytes.size() == got) {
      if (!has_module_magic(bytes)) {
        error = path + ": not an ELF or PE file";
        break;
      }
      const auto size = std::filesystem::file_size(file_path, ec);
      if (!ec && size > MODULE_FILE_LIMIT) {
        error = path + ": file too large for a module (" + std::to_string(size) +
                " bytes, at most " + std::to_string(MODULE_FILE_LIMIT) + ")";
        break;
      }
    }
    if (bytes.size() > MODULE_FILE_LIMIT) {
      error = path + ": file too large for a module (more than " +
              std::to_string(MODULE_FILE_LIMIT) + " bytes)";
      break;
    }
    if (got < chunk.size()) {
      if (file.bad()) {
        error = path + ": read error";
        break;
      }
      return true;
    }
  }
  bytes.clear();
  return false;
}

}  // namespace mcn::tools::image
