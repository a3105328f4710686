// SPDX-License-Identifier: MIT
// The ELF64 decoder: program headers to regions, the dynamic section to the symbol, hash
// and relocation tables, and the lookup of exports through the hash table as the dynamic
// loader does it.
//
// Work bound: every loop runs over entries that lie in the file's bytes, or is bounded by
// a count those bytes can hold. The program and section headers (at most 65535 each) and
// the dynamic, RELA and RELR tables lie in the file; RELR names at most one relocation per
// word of the file; each hash chain walk steps through at most the symbols that the file's
// bytes hold after DT_SYMTAB, and the hash tables themselves lie in the file's bytes. A
// decode therefore costs a few passes over at most 16 MiB (and a sort of the relocations),
// whatever the counts in the file claim. A table that the file's bytes cannot hold is
// refused with a reason, never walked in zero-filled memory.
//
// Relocations are taken only where the loader may write them: inside one loaded segment,
// a writable one unless the module declares text relocations (DT_TEXTREL or DF_TEXTREL).
#include <cstring>
#include <iterator>

#include "tools/module_image_decoding.hpp"

namespace mcn::tools::image::detail {
namespace {

// The file header.
constexpr std::size_t ELF_HEADER_SIZE = 64;
constexpr field EI_CLASS{4, 1}, EI_DATA{5, 1}, E_TYPE{16, 2}, E_MACHINE{18, 2}, E_PHOFF{32, 8},
    E_SHOFF{40, 8}, E_PHENTSIZE{54, 2}, E_PHNUM{56, 2}, E_SHENTSIZE{58, 2}, E_SHNUM{60, 2};
constexpr unsigned ELF_CLASS_64 = 2;
constexpr unsigned ELF_DATA_LE = 1;
constexpr unsigned ELF_TYPE_DYN = 3;
constexpr unsigned ELF_PN_XNUM = 0xFFFF;  // program header count kept elsewhere

// A program header.
constexpr std::size_t ELF_PHDR_SIZE = 56;
constexpr field P_TYPE{0, 4}, P_FLAGS{4, 4}, P_OFFSET{8, 8}, P_VADDR{16, 8}, P_FILESZ{32, 8},
    P_MEMSZ{40, 8};
constexpr unsigned PT_NULL = 0;  // an unused entry, with no file range
constexpr unsigned PT_LOAD = 1;
constexpr unsigned PT_DYNAMIC = 2;
constexpr unsigned PF_X = 1, PF_W = 2, PF_R = 4;

// A section header.
constexpr std::size_t ELF_SHDR_SIZE = 64;
constexpr field SH_TYPE{4, 4}, SH_OFFSET{24, 8}, SH_SIZE{32, 8};
constexpr unsigned SHT_NOBITS = 8;

// An entry of the dynamic section.
constexpr std::size_t DYN_SIZE = 16;
constexpr field D_TAG{0, 8}, D_VAL{8, 8};
constexpr std::uint64_t DT_NULL = 0, DT_HASH = 4, DT_STRTAB = 5, DT_SYMTAB = 6, DT_RELA = 7,
                        DT_RELASZ = 8, DT_RELAENT = 9, DT_STRSZ = 10, DT_SYMENT = 11, DT_REL = 17,
                        DT_PLTREL = 20, DT_JMPREL = 23, DT_PLTRELSZ = 2, DT_RELRSZ = 35,
                        DT_INIT = 12, DT_TEXTREL = 22, DT_INIT_ARRAY = 25, DT_INIT_ARRAYSZ = 27,
                        DT_FLAGS = 30, DT_PREINIT_ARRAY = 32, DT_PREINIT_ARRAYSZ = 33, DT_RELR = 36,
                        DT_RELRENT = 37, DT_GNU_HASH = 0x6FFF'FEF5;
constexpr std::uint64_t DF_TEXTREL = 0x4;  // in DT_FLAGS: the same as DT_TEXTREL

// A dynamic symbol.
constexpr std::size_t SYM_SIZE = 24;
constexpr field ST_NAME{0, 4}, ST_INFO{4, 1}, ST_OTHER{5, 1}, ST_SHNDX{6, 2}, ST_VALUE{8, 8},
    ST_SIZE{16, 8};
constexpr unsigned STT_FUNC = 2;
constexpr unsigned STB_GLOBAL = 1, STB_WEAK = 2;
constexpr unsigned STV_DEFAULT = 0, STV_PROTECTED = 3;
constexpr unsigned SHN_UNDEF = 0;

// A relocation with addend.
constexpr std::size_t RELA_SIZE = 24;
constexpr field R_OFFSET{0, 8}, R_INFO{8, 8}, R_ADDEND{16, 8};

// A run of relocation types from `first` on, and the bytes each writes at its offset. COPY
// writes none of the image's own: at load it fills the symbol's size from another library
// (taken from the symbol). A 0 writes nothing; a type in no run is taken as a word.
struct type_widths {
  unsigned first;
  std::span<const unsigned char> bytes;
};

// Everything that differs between the machines whose modules decode: the ELF machine
// number, the relocation types the decoder resolves, and the bytes each type writes.
struct elf_machine {
  machine arch;
  unsigned e_machine;
  unsigned relative, absolute, glob_dat, jump_slot, copy, resolver;  // type numbers
  bool slots_add_addend;  // GLOB_DAT and JUMP_SLOT write S + A, not S alone
  std::span<const type_widths> widths;
};

constexpr unsigned char X86_64_WIDTHS[] = {
    0, 8, 4, 4, 4, 0, 8, 8,  //  0 NONE, 64, PC32, GOT32, PLT32, COPY, GLOB_DAT, JUMP_SLOT
    8, 4, 4, 4, 2, 2, 1, 1,  //  8 RELATIVE, GOTPCREL, 32, 32S, 16, PC16, 8, PC8
    8, 8, 8, 4, 4, 4, 4, 4,  // 16 DTPMOD64, DTPOFF64, TPOFF64, TLSGD, TLSLD, DTPOFF32,
                             //    GOTTPOFF, TPOFF32
    8, 8, 4, 8, 8, 8, 8, 8,  // 24 PC64, GOTOFF64, GOTPC32, GOT64, GOTPCREL64, GOTPC64,
                             //    GOTPLT64, PLTOFF64
    4, 8, 4, 0, 16, 8, 8,    // 32 SIZE32, SIZE64, GOTPC32_TLSDESC, TLSDESC_CALL, TLSDESC,
                             //    IRELATIVE, RELATIVE64
    8, 8, 4, 4,              // 39 and 40 unused; 41 GOTPCRELX, 42 REX_GOTPCRELX
};
constexpr type_widths X86_64_TYPES[] = {{0, X86_64_WIDTHS}};

constexpr unsigned char AARCH64_NONE[] = {0};
constexpr unsigned char AARCH64_DATA[] = {
    0, 8, 4, 2, 8, 4, 2,  // 256 NONE, ABS64, ABS32, ABS16, PREL64, PREL32, PREL16
};
constexpr unsigned char AARCH64_DYNAMIC[] = {
    0,  8, 8, 8,  // 1024 COPY, GLOB_DAT, JUMP_SLOT, RELATIVE
    8,  8, 8,     // 1028 TLS_DTPMOD, TLS_DTPREL, TLS_TPREL
    16, 8,        // 1031 TLSDESC, IRELATIVE
};
constexpr type_widths AARCH64_TYPES[] = {
    {0, AARCH64_NONE}, {256, AARCH64_DATA}, {1024, AARCH64_DYNAMIC}};

constexpr elf_machine ELF_MACHINES[] = {
    // R_X86_64_RELATIVE, 64, GLOB_DAT, JUMP_SLOT, COPY, IRELATIVE
    {machine::x86_64, 62, 8, 1, 6, 7, 5, 37, false, X86_64_TYPES},
    // R_AARCH64_RELATIVE, ABS64, GLOB_DAT, JUMP_SLOT, COPY, IRELATIVE
    {machine::aarch64, 183, 1027, 257, 1025, 1026, 1024, 1032, true, AARCH64_TYPES},
};

const elf_machine* elf_machine_numbered(std::uint64_t e_machine) {
  for (const elf_machine& m : ELF_MACHINES)
    if (m.e_machine == e_machine) return &m;
  return nullptr;
}

const elf_machine& elf_machine_of(machine arch) {
  for (const elf_machine& m : ELF_MACHINES)
    if (m.arch == arch) return m;
  return ELF_MACHINES[0];
}

// The bytes a relocation of `type` writes.
std::uint64_t width_of(const elf_machine& m, unsigned type) {
  for (const type_widths& run : m.widths)
    if (type >= run.first && type - run.first < run.bytes.size())
      return run.bytes[type - run.first];
  return WORD;
}

// Packed relative relocations: 8-byte entries, each an address (even) or a bitmap (odd) of
// the 63 words after the last one covered.
constexpr std::size_t RELR_SIZE = 8;
constexpr unsigned RELR_BITMAP_WORDS = 63;

// The hash tables' headers: the SysV table's, then the GNU table's with its bloom filter.
constexpr field HASH_NBUCKET{0, 4}, HASH_NCHAIN{4, 4};
constexpr std::size_t HASH_HEADER_SIZE = 8;
constexpr field GNU_NBUCKETS{0, 4}, GNU_SYMOFFSET{4, 4}, GNU_BLOOM_SIZE{8, 4},
    GNU_BLOOM_SHIFT{12, 4};
constexpr std::size_t GNU_HEADER_SIZE = 16;
constexpr std::size_t HASH_WORD = 4;  // a bucket or chain entry of either table

// Everything the decode and the lookup take from the dynamic section.
struct elf_dynamic {
  std::uint64_t symtab = 0, strtab = 0, strsz = 0, syment = SYM_SIZE;
  std::uint64_t hash = 0, gnu_hash = 0;
  std::uint64_t rela = 0, relasz = 0, relaent = RELA_SIZE;
  std::uint64_t jmprel = 0, pltrelsz = 0, pltrel = DT_RELA;
  std::uint64_t relr = 0, relrsz = 0, relrent = RELR_SIZE;
  bool has_symtab = false, has_strtab = false, has_rela = false, has_jmprel = false,
       has_relr = false;
  // The module declares relocations in segments that are not writable: the loader makes
  // them writable while it relocates.
  bool text_relocations = false;
  // Code the loader runs at load: DT_INIT, and the arrays with their sizes in bytes (an
  // array whose size is not given is taken to hold entries).
  bool has_init = false, has_init_array = false, has_preinit_array = false;
  std::uint64_t init_arraysz = ~std::uint64_t{0}, preinit_arraysz = ~std::uint64_t{0};
};

// Where the relocations of a module may write, as the loader allows it.
struct write_rule {
  bool text_relocations;  // DT_TEXTREL or DF_TEXTREL
};

// Empty when the loader may write the `width` bytes at `at`: they lie in one loaded
// segment, a writable one unless the module declares text relocations. Else the reason,
// which names the address.
std::string write_problem(const module_image& im, const write_rule& rule, std::string_view what,
                          std::uint64_t at, std::uint64_t width) {
  const region* r = im.find(at, width);
  const std::string here = std::string(what) + " at " + im.where(at);
  if (r == nullptr) return here + " lies outside the image";
  if (!r->writable && !rule.text_relocations)
    return here + " writes into " + r->name +
           ", which is not writable, and the module declares no text relocations";
  return {};
}

struct elf_symbol {
  std::uint64_t name, value, size;
  unsigned type, bind, visibility, section;
};

bool elf_symbol_at(const module_image& im, const export_tables& d, std::uint64_t index,
                   elf_symbol& s) {
  unsigned char b[SYM_SIZE];
  if (index > (~std::uint64_t{0} - d.symtab) / SYM_SIZE) return false;
  if (!im.bytes(d.symtab + index * SYM_SIZE, SYM_SIZE, b)) return false;
  s.name = get(b, ST_NAME);
  const auto info = static_cast<unsigned>(get(b, ST_INFO));
  s.type = info & 0xF;
  s.bind = info >> 4;
  s.visibility = static_cast<unsigned>(get(b, ST_OTHER)) & 0x3;
  s.section = static_cast<unsigned>(get(b, ST_SHNDX));
  s.value = get(b, ST_VALUE);
  s.size = get(b, ST_SIZE);
  return true;
}

bool elf_symbol_name(const module_image& im, const export_tables& d, const elf_symbol& s,
                     std::string& out, std::size_t limit) {
  return s.name < d.strsz && name_at(im, d.strtab + s.name, out, limit) &&
         s.name + out.size() < d.strsz;
}

// The symbols whose bytes the file holds, from the table's start to the end of its
// segment's file bytes: the bound of every chain walk and of every symbol index. A table
// that starts in a segment's zero-filled tail, or outside every segment, has room 0.
std::uint64_t elf_symbol_room(const module_image& im, std::uint64_t symtab) {
  const region* r = im.find(symtab, 1);
  if (r == nullptr) return 0;
  const std::uint64_t into = symtab - r->start;
  return into < r->file_size ? (r->file_size - into) / SYM_SIZE : 0;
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

// Reads `width` bytes at `address` only where the file holds them: the hash tables are
// written by the linker, so none of their words lies in zero-filled memory.
bool file_number(const module_image& im, std::uint64_t address, std::size_t width,
                 std::uint64_t& v) {
  return in_file_bytes(im, address, width) && number_at(im, address, width, v);
}

// One name looked up through one hash table. Every walk is bounded by `room`, the symbols
// the file's bytes hold, whatever the table's own counts claim.
struct elf_name_lookup {
  const module_image& im;
  const export_tables& d;
  std::string_view name;
  std::uint64_t room;
  elf_symbol& sym;
  std::string& error;

  enum class outcome { other, match, broken };

  // Compares symbol `index` with the name; `broken` with `error` when its name cannot be
  // read.
  outcome compare(std::uint64_t index) {
    std::string got;
    if (!elf_symbol_at(im, d, index, sym)) {
      error = "symbol " + std::to_string(index) + " is not mapped";
      return outcome::broken;
    }
    if (!elf_symbol_name(im, d, sym, got, name.size() + 1)) {
      error = "symbol " + std::to_string(index) + "'s name lies outside the string table";
      return outcome::broken;
    }
    return got == name ? outcome::match : outcome::other;
  }
};

// The GNU table's header, checked: its bloom filter and buckets lie in the file's bytes.
struct gnu_table {
  std::uint64_t nbuckets, symoffset, bloom_size, bloom_shift;
  std::uint64_t bloom, buckets, chains;  // where each part begins
};

bool read_gnu_table(const module_image& im, std::uint64_t at, gnu_table& t, std::string& error) {
  if (!file_number(im, at + GNU_NBUCKETS.offset, GNU_NBUCKETS.width, t.nbuckets) ||
      !file_number(im, at + GNU_SYMOFFSET.offset, GNU_SYMOFFSET.width, t.symoffset) ||
      !file_number(im, at + GNU_BLOOM_SIZE.offset, GNU_BLOOM_SIZE.width, t.bloom_size) ||
      !file_number(im, at + GNU_BLOOM_SHIFT.offset, GNU_BLOOM_SHIFT.width, t.bloom_shift)) {
    error = "GNU hash table header is not in the file's bytes";
    return false;
  }
  if (t.nbuckets == 0 || t.bloom_size == 0 || (t.bloom_size & (t.bloom_size - 1)) != 0) {
    error = "GNU hash table has " + std::to_string(t.nbuckets) + " buckets and a bloom filter of " +
            std::to_string(t.bloom_size) + " words";
    return false;
  }
  // Both counts are 32-bit: the sizes below cannot overflow.
  t.bloom = at + GNU_HEADER_SIZE;
  t.buckets = t.bloom + WORD * t.bloom_size;
  t.chains = t.buckets + HASH_WORD * t.nbuckets;
  if (!in_file_bytes(im, t.bloom, t.chains - t.bloom)) {
    error = "GNU hash table of " + std::to_string(t.nbuckets) + " buckets and a bloom filter of " +
            std::to_string(t.bloom_size) + " words does not fit in the file's bytes";
    return false;
  }
  return true;
}

// True when the bloom filter admits the hash `h`: a name it rejects is not in the table.
bool gnu_bloom_admits(const module_image& im, const gnu_table& t, std::uint32_t h) {
  std::uint64_t word = 0;
  number_at(im, t.bloom + WORD * ((h / 64) & (t.bloom_size - 1)), WORD, word);
  const std::uint64_t mask =
      std::uint64_t{1} << (h % 64) | std::uint64_t{1} << ((h >> (t.bloom_shift & 31)) % 64);
  return (word & mask) == mask;
}

// The GNU table: the bucket names the first symbol of the chain, and the chain's words
// (one per symbol from there on, the last with its low bit set) hold the symbols' hashes.
bool gnu_lookup(elf_name_lookup& l, bool& found) {
  gnu_table t{};
  if (!read_gnu_table(l.im, l.d.gnu_hash, t, l.error)) return false;
  const std::uint32_t h = gnu_hash(l.name);
  if (!gnu_bloom_admits(l.im, t, h)) return true;
  std::uint64_t index = 0;
  number_at(l.im, t.buckets + HASH_WORD * (h % t.nbuckets), HASH_WORD, index);
  if (index == 0) return true;
  if (index < t.symoffset) {
    l.error = "GNU hash bucket names a symbol below the table's first";
    return false;
  }
  // Each step moves to the next symbol: at most `room` steps before the symbols end.
  for (; index < l.room; ++index) {
    std::uint64_t link;
    if (!file_number(l.im, t.chains + HASH_WORD * (index - t.symoffset), HASH_WORD, link)) break;
    if ((link | 1) == (h | 1u)) switch (l.compare(index)) {
        case elf_name_lookup::outcome::match:
          found = true;
          return true;
        case elf_name_lookup::outcome::broken:
          return false;
        case elf_name_lookup::outcome::other:
          break;
      }
    if ((link & 1) != 0) return true;
  }
  l.error = "GNU hash chain does not end inside the symbol table";
  return false;
}

// The SysV table: nbucket buckets, then one chain word per symbol (nchain of them), each
// naming the next symbol of its chain; 0 ends it. The whole table lies in the file's bytes.
bool sysv_lookup(elf_name_lookup& l, bool& found) {
  std::uint64_t nbucket, nchain;
  if (!file_number(l.im, l.d.hash + HASH_NBUCKET.offset, HASH_NBUCKET.width, nbucket) ||
      !file_number(l.im, l.d.hash + HASH_NCHAIN.offset, HASH_NCHAIN.width, nchain) ||
      nbucket == 0) {
    l.error = "hash table header is not in the file's bytes or has no buckets";
    return false;
  }
  const std::uint64_t buckets = l.d.hash + HASH_HEADER_SIZE;
  const std::uint64_t chains = buckets + HASH_WORD * nbucket;  // 32-bit counts: no overflow
  if (!in_file_bytes(l.im, buckets, HASH_WORD * (nbucket + nchain))) {
    l.error = "hash table of " + std::to_string(nbucket) + " buckets and " +
              std::to_string(nchain) + " chain entries does not fit in the file's bytes";
    return false;
  }
  std::uint64_t index = 0;
  number_at(l.im, buckets + HASH_WORD * (sysv_hash(l.name) % nbucket), HASH_WORD, index);
  // Each step names a symbol of the table: more steps than symbols is a loop.
  const std::uint64_t symbols = nchain < l.room ? nchain : l.room;
  for (std::uint64_t steps = 0; index != 0; ++steps) {
    if (steps >= symbols || index >= symbols) {
      l.error = "hash chain loops or leaves the table";
      return false;
    }
    switch (l.compare(index)) {
      case elf_name_lookup::outcome::match:
        found = true;
        return true;
      case elf_name_lookup::outcome::broken:
        return false;
      case elf_name_lookup::outcome::other:
        break;
    }
    number_at(l.im, chains + HASH_WORD * index, HASH_WORD, index);
  }
  return true;
}

// A symbol the loader binds a name to: a defined function, global or weak, visible outside.
bool exported_function(const elf_symbol& s) {
  return s.section != SHN_UNDEF && s.type == STT_FUNC &&
         (s.bind == STB_GLOBAL || s.bind == STB_WEAK) &&
         (s.visibility == STV_DEFAULT || s.visibility == STV_PROTECTED);
}

// Finds a defined, visible function by name through the hash table, as the dynamic loader
// does (the GNU table first). Returns false with `error` for a table that cannot be
// walked; `found` says whether the name is there.
bool elf_lookup(const module_image& im, const export_tables& d, std::string_view name,
                elf_symbol& sym, bool& found, std::string& error) {
  found = false;
  elf_name_lookup l{im, d, name, elf_symbol_room(im, d.symtab), sym, error};
  bool named = false;
  if (d.gnu_hash != 0) {
    if (!gnu_lookup(l, named)) return false;
  } else if (d.hash != 0) {
    if (!sysv_lookup(l, named)) return false;
  } else {
    error = "no symbol hash table (DT_HASH or DT_GNU_HASH)";
    return false;
  }
  found = named && exported_function(sym);
  return true;
}

bool elf_relocations(module_image& im, const write_rule& rule, std::uint64_t table,
                     std::uint64_t size, std::string& error) {
  const elf_machine& m = elf_machine_of(im.arch);
  if (size % RELA_SIZE != 0) {
    error = "relocation table size " + std::to_string(size) + " is no multiple of 24";
    return false;
  }
  if (size != 0 && !in_file_bytes(im, table, size)) {
    error = "relocation table at " + im.where(table) + " is not inside a mapped segment";
    return false;
  }
  for (std::uint64_t at = table; at - table < size; at += RELA_SIZE) {
    unsigned char b[RELA_SIZE] = {};
    im.bytes(at, RELA_SIZE, b);
    const std::uint64_t offset = get(b, R_OFFSET), info = get(b, R_INFO), addend = get(b, R_ADDEND);
    const auto type = static_cast<unsigned>(info & 0xFFFF'FFFF);
    const std::uint64_t symbol = info >> 32;
    const std::uint64_t width = width_of(m, type);
    if (width == 0 && type != m.copy) continue;
    // Where the bytes written lie; a copy's size comes from its symbol, below.
    const auto outside = [&](std::uint64_t bytes) {
      if (bytes == 0) return false;
      error = write_problem(im, rule, "relocation", offset, bytes);
      return !error.empty();
    };
    if (outside(width)) return false;
    relocation rel{offset, addend, width};
    std::string why;
    if (type == m.relative) {
      // The base (0) plus the addend: as the entry stands.
    } else if (type == m.absolute || type == m.glob_dat || type == m.jump_slot || type == m.copy) {
      elf_symbol s{};
      std::string name;
      if (symbol >= elf_symbol_room(im, im.exports.symtab) ||
          !elf_symbol_at(im, im.exports, symbol, s) ||
          !elf_symbol_name(im, im.exports, s, name, NAME_SHOWN)) {
        error = "relocation at " + im.where(offset) + " names symbol " + std::to_string(symbol) +
                ", which is not in the symbol table";
        return false;
      }
      const std::string named = name.empty() ? "symbol " + std::to_string(symbol) : name;
      if (type == m.copy) {
        if (outside(s.size)) return false;
        rel.width = s.size;
        why = "the bytes of " + named + " copied from another library";
      } else if (s.section == SHN_UNDEF) {
        why = "the address of " + named + " from another library";
      } else {
        const bool adds = type == m.absolute || m.slots_add_addend;
        rel.value = s.value + (adds ? addend : 0);
      }
    } else if (type == m.resolver) {
      why = "a resolver function the loader would run";
    } else {
      why = "a relocation of type " + std::to_string(type);
    }
    if (rel.width == 0) continue;  // a copy of nothing
    im.relocations.push_back(rel);
    if (!why.empty()) im.unresolved.push_back({offset, std::move(why)});
  }
  return true;
}

// The packed relative relocations of the table at `table`: each writes the module's base
// plus the word it finds in place (ELF images count from 0).
bool elf_relr(module_image& im, const write_rule& rule, std::uint64_t table, std::uint64_t size,
              std::string& error) {
  if (size % RELR_SIZE != 0) {
    error = "RELR table size " + std::to_string(size) + " is no multiple of 8";
    return false;
  }
  if (size != 0 && !in_file_bytes(im, table, size)) {
    error = "RELR table at " + im.where(table) + " is not inside a mapped segment";
    return false;
  }
  // A linker packs one relocation per word of the file's data at most: a table that names
  // more is refused before it can fill memory.
  const std::uint64_t most = im.file.size() / WORD;
  std::uint64_t count = 0;
  const auto add = [&](std::uint64_t at) {
    std::uint64_t value = 0;
    if (++count > most) {
      error = "RELR table names more relocations than the file has words";
      return false;
    }
    if (!in_file_bytes(im, at, WORD) || !number_at(im, at, WORD, value)) {
      error = "RELR relocation at " + im.where(at) + " lies outside the file's mapped bytes";
      return false;
    }
    error = write_problem(im, rule, "RELR relocation", at, WORD);
    if (!error.empty()) return false;
    im.relocations.push_back({at, im.base + value, WORD});
    return true;
  };
  std::uint64_t next = 0;  // the word after the last one covered
  bool started = false;
  for (std::uint64_t at = table; at - table < size; at += RELR_SIZE) {
    std::uint64_t entry = 0;
    number_at(im, at, RELR_SIZE, entry);
    if ((entry & 1) == 0) {
      if (!add(entry)) return false;
      next = entry + WORD;  // no overflow: the word at entry is mapped
      started = true;
      continue;
    }
    if (!started) {
      error = "RELR table at " + im.where(table) + " starts with a bitmap, before any address";
      return false;
    }
    for (unsigned bit = 1; bit <= RELR_BITMAP_WORDS; ++bit) {
      if ((entry >> bit & 1) == 0) continue;
      const std::uint64_t into = WORD * (bit - 1);
      if (into > ~std::uint64_t{0} - next) {
        error = "RELR bitmap at " + im.where(at) + " reaches past the end of the address space";
        return false;
      }
      if (!add(next + into)) return false;
    }
    next = fits(next, WORD * RELR_BITMAP_WORDS, ~std::uint64_t{0}) ? next + WORD * RELR_BITMAP_WORDS
                                                                   : ~std::uint64_t{0};
  }
  return true;
}

// Reads the dynamic section's entries up to DT_NULL into `d`.
bool read_dynamic(const module_image& im, std::uint64_t dynamic, std::uint64_t dynamic_size,
                  elf_dynamic& d, std::string& error) {
  for (std::uint64_t at = dynamic; at - dynamic + DYN_SIZE <= dynamic_size; at += DYN_SIZE) {
    unsigned char b[DYN_SIZE] = {};
    im.bytes(at, DYN_SIZE, b);
    const std::uint64_t tag = get(b, D_TAG), value = get(b, D_VAL);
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
        error =
            "REL relocations, which " + std::string(machine_name(im.arch)) + " objects do not use";
        return false;
      case DT_RELR:
        d.relr = value, d.has_relr = true;
        break;
      case DT_RELRSZ:
        d.relrsz = value;
        break;
      case DT_RELRENT:
        d.relrent = value;
        break;
      case DT_TEXTREL:
        d.text_relocations = true;
        break;
      case DT_INIT:
        d.has_init = true;
        break;
      case DT_INIT_ARRAY:
        d.has_init_array = true;
        break;
      case DT_INIT_ARRAYSZ:
        d.init_arraysz = value;
        break;
      case DT_PREINIT_ARRAY:
        d.has_preinit_array = true;
        break;
      case DT_PREINIT_ARRAYSZ:
        d.preinit_arraysz = value;
        break;
      case DT_FLAGS:
        d.text_relocations = d.text_relocations || (value & DF_TEXTREL) != 0;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// Before any offset is followed, each header and each range of file bytes that a loader
// would map is checked to lie inside the file. The decoder and the platform loader (for
// loaded_library) both rely on it: a library cut short would otherwise be mapped with
// pages past the end of the file, and touching them ends the process.
std::string check_elf_container(const file_reader& rd, const machine* arch) {
  if (!rd.has(0, ELF_HEADER_SIZE) || std::memcmp(rd.f.data(),
                                                 "\x7F"
                                                 "ELF",
                                                 4) != 0)
    return "not an ELF file";
  if (rd.u(0, EI_CLASS) != ELF_CLASS_64 || rd.u(0, EI_DATA) != ELF_DATA_LE)
    return "not a 64-bit little-endian ELF file";
  if (rd.u(0, E_TYPE) != ELF_TYPE_DYN) return "not an ELF shared object";
  const elf_machine* m = elf_machine_numbered(rd.u(0, E_MACHINE));
  if (arch != nullptr && (m == nullptr || m->arch != *arch))
    return "not an " + std::string(machine_name(*arch)) + " ELF file";
  if (m == nullptr) {
    std::string known;
    for (const elf_machine& each : ELF_MACHINES)
      known += (known.empty() ? "" : " or ") + std::string(machine_name(each.arch));
    return "not an " + known + " ELF file";
  }
  const std::uint64_t phoff = rd.u(0, E_PHOFF), shoff = rd.u(0, E_SHOFF);
  const std::uint64_t phentsize = rd.u(0, E_PHENTSIZE), phnum = rd.u(0, E_PHNUM);
  const std::uint64_t shentsize = rd.u(0, E_SHENTSIZE), shnum = rd.u(0, E_SHNUM);
  if (phnum == 0 || phnum == ELF_PN_XNUM || phentsize != ELF_PHDR_SIZE)
    return "ELF program headers: " + std::to_string(phnum) + " of " + std::to_string(phentsize) +
           " bytes";
  if (!rd.has(phoff, phnum * ELF_PHDR_SIZE)) return "file is truncated (program headers)";
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t at = phoff + i * ELF_PHDR_SIZE;
    if (rd.u(at, P_TYPE) == PT_NULL) continue;
    if (!rd.has(rd.u(at, P_OFFSET), rd.u(at, P_FILESZ)))
      return "file is truncated (segment " + std::to_string(i) + " data)";
  }
  if (shnum != 0) {
    if (shentsize != ELF_SHDR_SIZE) return "ELF section header size is not 64";
    if (!rd.has(shoff, shnum * ELF_SHDR_SIZE)) return "file is truncated (section headers)";
    for (std::uint64_t i = 0; i < shnum; ++i) {
      const std::uint64_t at = shoff + i * ELF_SHDR_SIZE;
      if (rd.u(at, SH_TYPE) == SHT_NOBITS) continue;
      if (!rd.has(rd.u(at, SH_OFFSET), rd.u(at, SH_SIZE)))
        return "file is truncated (section data)";
    }
  }
  return {};
}

// After check_elf_container: the header and the program headers lie inside the file.
bool decode_elf(std::span<const unsigned char> f, module_image& im, std::string& error) {
  const file_reader rd{f};
  const std::uint64_t phoff = rd.u(0, E_PHOFF), phnum = rd.u(0, E_PHNUM);
  im.kind = file_kind::elf64;
  im.arch = elf_machine_numbered(rd.u(0, E_MACHINE))->arch;
  im.base = 0;
  std::uint64_t dynamic = 0, dynamic_size = 0;
  bool has_dynamic = false;
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::uint64_t at = phoff + i * ELF_PHDR_SIZE;
    const std::uint64_t type = rd.u(at, P_TYPE), flags = rd.u(at, P_FLAGS);
    const std::uint64_t offset = rd.u(at, P_OFFSET), vaddr = rd.u(at, P_VADDR);
    const std::uint64_t filesz = rd.u(at, P_FILESZ), memsz = rd.u(at, P_MEMSZ);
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
  if (dynamic_size < DYN_SIZE || !in_file_bytes(im, dynamic, dynamic_size)) {
    error = "dynamic segment is not inside a loaded segment";
    return false;
  }
  elf_dynamic d;
  if (!read_dynamic(im, dynamic, dynamic_size, d, error)) return false;
  if (!d.has_symtab || !d.has_strtab || d.syment != SYM_SIZE ||
      im.find(d.symtab, SYM_SIZE) == nullptr || im.find(d.strtab, d.strsz) == nullptr) {
    error = "dynamic symbol or string table missing or not mapped";
    return false;
  }
  if (elf_symbol_room(im, d.symtab) == 0) {
    error = "dynamic symbol table at " + im.where(d.symtab) + " is not in the file's bytes";
    return false;
  }
  if (d.relaent != RELA_SIZE || (d.has_jmprel && d.pltrel != DT_RELA)) {
    error = "relocation entries are not RELA entries of 24 bytes";
    return false;
  }
  if (d.has_relr && d.relrent != RELR_SIZE) {
    error = "RELR entries of " + std::to_string(d.relrent) + " bytes, not 8";
    return false;
  }
  im.exports = {d.symtab, d.strtab, d.strsz, d.hash, d.gnu_hash, 0, 0};
  if (d.has_preinit_array && d.preinit_arraysz != 0) im.initialisers.push_back("DT_PREINIT_ARRAY");
  if (d.has_init) im.initialisers.push_back("DT_INIT");
  if (d.has_init_array && d.init_arraysz != 0) im.initialisers.push_back("DT_INIT_ARRAY");
  const write_rule rule{d.text_relocations};
  if (d.has_rela && !elf_relocations(im, rule, d.rela, d.relasz, error)) return false;
  if (d.has_jmprel && !elf_relocations(im, rule, d.jmprel, d.pltrelsz, error)) return false;
  if (d.has_relr && !elf_relr(im, rule, d.relr, d.relrsz, error)) return false;
  return sort_relocations(im.relocations, im.unresolved, error);
}

bool find_elf_exports(const module_image& im, std::span<const std::string_view> names,
                      std::span<exported> out, std::string& error) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    elf_symbol s{};
    bool found = false;
    if (!elf_lookup(im, im.exports, names[i], s, found, error)) return false;
    if (found) out[i] = {true, s.value};
  }
  return true;
}

}  // namespace mcn::tools::image::detail
