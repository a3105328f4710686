// SPDX-License-Identifier: MIT
// The PE32+ decoder: the section table to regions, base relocations at the image base, and
// the lookup of exports by name and by ordinal in the export directory.
//
// Work bound: the section table (at most 65535 entries) and the base relocation table lie
// in the file; the export directory's three tables lie in the file's bytes of their
// sections, so a walk over the names takes at most one step per 4 bytes of the file; the
// import directory is read up to at most one descriptor per 20 bytes of the file and
// IMPORTS_READ functions. Names are read no further than NAME_SHOWN or the longest name
// looked up.
//
// Base relocations must write 8 bytes inside one section (read-only ones included: the
// loader makes them writable while it relocates), never into the headers or outside the
// sections.
#include <algorithm>

#include "tools/module_image_decoding.hpp"

namespace mcn::tools::image::detail {
namespace {

// The DOS header's one field we follow, and the PE signature it leads to.
constexpr field DOS_LFANEW{0x3C, 4};
constexpr field PE_SIGNATURE_FIELD{0, 4};
constexpr std::uint64_t PE_SIGNATURE = 0x0000'4550;  // "PE\0\0"
constexpr std::size_t PE_SIGNATURE_SIZE = 4;

// The COFF file header, after the signature.
constexpr std::size_t PE_FILE_HEADER_SIZE = 20;
constexpr field FH_MACHINE{0, 2}, FH_SECTIONS{2, 2}, FH_SYMBOLS{8, 4}, FH_SYMBOL_COUNT{12, 4},
    FH_OPTIONAL_SIZE{16, 2}, FH_CHARACTERISTICS{18, 2};
constexpr unsigned PE_MACHINE_AMD64 = 0x8664;
constexpr unsigned PE_FILE_RELOCS_STRIPPED = 0x0001, PE_FILE_DLL = 0x2000;
constexpr std::size_t COFF_SYMBOL_SIZE = 18;
constexpr field COFF_STRINGS_SIZE{0, 4};  // the string table's first word: its size

// The PE32+ optional header, then its data directories of 8 bytes each.
constexpr std::size_t PE_OPTIONAL_FIXED = 112;  // optional header up to its data directories
constexpr field OH_MAGIC{0, 2}, OH_IMAGE_BASE{24, 8}, OH_IMAGE_SIZE{56, 4}, OH_HEADERS_SIZE{60, 4},
    OH_DIRECTORY_COUNT{108, 4};
constexpr unsigned PE_MAGIC_PE32_PLUS = 0x20B;
constexpr std::size_t PE_DIRECTORY_SIZE = 8;
constexpr field DD_RVA{0, 4}, DD_SIZE{4, 4};
constexpr unsigned PE_DIR_EXPORT = 0, PE_DIR_IMPORT = 1, PE_DIR_BASERELOC = 5;

// A section header.
constexpr std::size_t PE_SECTION_HEADER_SIZE = 40;
constexpr std::size_t SH_NAME_SIZE = 8;  // the name's bytes, at the start of the header
constexpr field SH_VIRTUAL_SIZE{8, 4}, SH_RVA{12, 4}, SH_RAW_SIZE{16, 4}, SH_RAW_OFFSET{20, 4},
    SH_CHARACTERISTICS{36, 4};
constexpr std::uint32_t SCN_MEM_EXECUTE = 0x2000'0000, SCN_MEM_READ = 0x4000'0000,
                        SCN_MEM_WRITE = 0x8000'0000;

// The export directory and the entries of its three tables.
constexpr std::size_t PE_EXPORT_DIRECTORY_SIZE = 40;
constexpr field ED_ORDINAL_BASE{16, 4}, ED_FUNCTIONS{20, 4}, ED_NAMES{24, 4},
    ED_FUNCTION_TABLE{28, 4}, ED_NAME_TABLE{32, 4}, ED_ORDINAL_TABLE{36, 4};
// One entry of each table: the function's address, the name's address, the name's index
// into the functions.
constexpr field EXPORT_FUNCTION{0, 4}, EXPORT_NAME{0, 4}, EXPORT_ORDINAL{0, 2};

// A base relocation block: its header, then entries of a type and an offset in the page.
constexpr std::size_t BASERELOC_BLOCK_HEADER = 8;
constexpr field BR_PAGE{0, 4}, BR_BLOCK_SIZE{4, 4};
constexpr std::size_t BASERELOC_ENTRY_SIZE = 2;
constexpr unsigned BASERELOC_TYPE_SHIFT = 12;
constexpr std::uint64_t BASERELOC_OFFSET_MASK = 0xFFF;
constexpr unsigned REL_BASED_ABSOLUTE = 0, REL_BASED_DIR64 = 10;

// The import directory: descriptors up to an all-zero one, each naming a library and its
// lookup table of 8-byte entries (an ordinal when the top bit is set, else the address of
// a hint and a name), which ends in a zero entry.
constexpr std::size_t IMPORT_DESCRIPTOR_SIZE = 20;
constexpr field ID_LOOKUP{0, 4}, ID_NAME{12, 4}, ID_ADDRESSES{16, 4};
constexpr field IMPORT_ENTRY{0, 8};
constexpr std::uint64_t IMPORT_BY_ORDINAL = std::uint64_t{1} << 63;
constexpr std::uint64_t IMPORT_ORDINAL_MASK = 0xFFFF;
constexpr std::size_t IMPORT_HINT_SIZE = 2;  // before the name

struct pe_directory {
  std::uint64_t rva = 0, size = 0;
};

// Reads the field `x` of the record mapped at `record`; the caller has checked that the
// record is mapped.
std::uint64_t mapped(const module_image& im, std::uint64_t record, field x) {
  std::uint64_t v = 0;
  number_at(im, record + x.offset, x.width, v);
  return v;
}

// The export table's directory and where its three tables lie, checked to be mapped.
struct export_view {
  std::uint64_t ordinal_base, functions, names, function_table, name_table, ordinal_table;
};

bool read_export_directory(const module_image& im, export_view& v, std::string& error) {
  const std::uint64_t at = im.base + im.exports.directory_rva;
  unsigned char d[PE_EXPORT_DIRECTORY_SIZE];
  if (!im.bytes(at, PE_EXPORT_DIRECTORY_SIZE, d)) {
    error = "export directory at " + im.where(at) + " is not inside a section";
    return false;
  }
  v.ordinal_base = get(d, ED_ORDINAL_BASE);
  v.functions = get(d, ED_FUNCTIONS);
  v.names = get(d, ED_NAMES);
  v.function_table = im.base + get(d, ED_FUNCTION_TABLE);
  v.name_table = im.base + get(d, ED_NAME_TABLE);
  v.ordinal_table = im.base + get(d, ED_ORDINAL_TABLE);
  // The counts are 32-bit: the sizes cannot overflow. Each table lies in a section, and in
  // the bytes the file holds for it, which bounds every walk over it by the file's size.
  const auto table_fits = [&](std::uint64_t table, std::uint64_t count, std::uint64_t width,
                              bool& in_section) {
    in_section = in_section && (count == 0 || im.find(table, width * count) != nullptr);
    return count == 0 || in_file_bytes(im, table, width * count);
  };
  bool in_section = true;
  const bool functions_fit =
      table_fits(v.function_table, v.functions, EXPORT_FUNCTION.width, in_section);
  const bool names_fit = table_fits(v.name_table, v.names, EXPORT_NAME.width, in_section);
  const bool ordinals_fit = table_fits(v.ordinal_table, v.names, EXPORT_ORDINAL.width, in_section);
  if (!functions_fit || !names_fit || !ordinals_fit) {
    error = "export table of " + std::to_string(v.functions) + " functions and " +
            std::to_string(v.names) + " names " +
            (in_section ? "claims more than the file's bytes hold" : "runs outside its section");
    return false;
  }
  return true;
}

// The address of export table entry `index` (0 for an empty entry), named `what` in
// errors; forwarders name another library's export and are never followed.
bool export_entry(const module_image& im, const export_view& v, std::uint64_t index,
                  std::string_view what, std::uint64_t& address, std::string& error) {
  const std::uint64_t rva =
      mapped(im, v.function_table + EXPORT_FUNCTION.width * index, EXPORT_FUNCTION);
  const export_tables& t = im.exports;
  if (rva >= t.directory_rva && rva - t.directory_rva < t.directory_size) {
    std::string target;
    name_at(im, im.base + rva, target, NAME_SHOWN + 1);
    error = std::string(what) + " is forwarded to " +
            (target.size() <= NAME_SHOWN ? "\"" + target + "\"" : "another library");
    return false;
  }
  address = rva == 0 ? 0 : im.base + rva;
  return true;
}

bool pe_base_relocations(module_image& im, const pe_directory& dir, std::string& error) {
  if (dir.size == 0) return true;
  const std::uint64_t table = im.base + dir.rva;
  if (!in_file_bytes(im, table, dir.size)) {
    error = "base relocation table at " + im.where(table) + " is not inside a section";
    return false;
  }
  for (std::uint64_t at = table; at - table < dir.size;) {
    if (dir.size - (at - table) < BASERELOC_BLOCK_HEADER) {
      error = "base relocation table ends inside a block header";
      return false;
    }
    const std::uint64_t page = mapped(im, at, BR_PAGE), block = mapped(im, at, BR_BLOCK_SIZE);
    if (block < BASERELOC_BLOCK_HEADER || block % BASERELOC_ENTRY_SIZE != 0 ||
        block > dir.size - (at - table)) {
      error = "base relocation block of " + std::to_string(block) + " bytes at " + im.where(at) +
              (block < BASERELOC_BLOCK_HEADER ? " (the table would never end)"
                                              : " does not fit the table");
      return false;
    }
    for (std::uint64_t e = at + BASERELOC_BLOCK_HEADER; e < at + block; e += BASERELOC_ENTRY_SIZE) {
      std::uint64_t word = 0;
      number_at(im, e, BASERELOC_ENTRY_SIZE, word);
      const auto type = static_cast<unsigned>(word >> BASERELOC_TYPE_SHIFT);
      if (type == REL_BASED_ABSOLUTE) continue;
      const std::uint64_t target = im.base + page + (word & BASERELOC_OFFSET_MASK);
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
      // Read-only sections are relocated too: the loader makes them writable meanwhile.
      // The headers are no section, and no linker relocates them.
      if (target - im.base < im.regions.front().size) {
        error = "base relocation at " + im.where(target) + " writes into the headers";
        return false;
      }
      im.relocations.push_back({target, value, WORD});
    }
    at += block;
  }
  return sort_relocations(im.relocations, im.unresolved, error);
}

}  // namespace

std::string check_pe_container(const file_reader& rd, machine arch) {
  if (!rd.has(DOS_LFANEW.offset, DOS_LFANEW.width) || rd.f[0] != 'M' || rd.f[1] != 'Z')
    return "not a PE file";
  const std::uint64_t nt = rd.u(0, DOS_LFANEW);
  if (!rd.has(nt, PE_SIGNATURE_SIZE + PE_FILE_HEADER_SIZE) ||
      rd.u(nt, PE_SIGNATURE_FIELD) != PE_SIGNATURE)
    return "not a PE file (no PE signature)";
  const std::uint64_t fh = nt + PE_SIGNATURE_SIZE;
  if (arch != machine::x86_64 || rd.u(fh, FH_MACHINE) != PE_MACHINE_AMD64)
    return "not an " + std::string(machine_name(arch)) + " PE file";
  const std::uint64_t sections = rd.u(fh, FH_SECTIONS), optional_size = rd.u(fh, FH_OPTIONAL_SIZE);
  const std::uint64_t opt = fh + PE_FILE_HEADER_SIZE;
  if (optional_size < PE_OPTIONAL_FIXED || !rd.has(opt, optional_size))
    return "file is truncated (optional header)";
  if (rd.u(opt, OH_MAGIC) != PE_MAGIC_PE32_PLUS) return "not a PE32+ image";
  if (!rd.has(0, rd.u(opt, OH_HEADERS_SIZE))) return "file is truncated (headers)";
  const std::uint64_t table = opt + optional_size;
  if (!rd.has(table, sections * PE_SECTION_HEADER_SIZE)) return "file is truncated (section table)";
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t at = table + i * PE_SECTION_HEADER_SIZE;
    const std::uint64_t raw_size = rd.u(at, SH_RAW_SIZE), raw_offset = rd.u(at, SH_RAW_OFFSET);
    if (raw_size != 0 && !rd.has(raw_offset, raw_size))
      return "file is truncated (section " + std::to_string(i) + " data)";
  }
  // The loader never reads the COFF symbols at the end of the file, so only this check
  // sees a file cut short there.
  const std::uint64_t symbols = rd.u(fh, FH_SYMBOLS), symbol_count = rd.u(fh, FH_SYMBOL_COUNT);
  if (symbols != 0) {
    const std::uint64_t strings = symbols + symbol_count * COFF_SYMBOL_SIZE;
    if (!rd.has(symbols, symbol_count * COFF_SYMBOL_SIZE + COFF_STRINGS_SIZE.width) ||
        !rd.has(strings, rd.u(strings, COFF_STRINGS_SIZE)))
      return "file is truncated (symbol table)";
  }
  return {};
}

// After check_pe_container: the headers, the optional header and the section table lie
// inside the file.
bool decode_pe(std::span<const unsigned char> f, module_image& im, std::string& error) {
  const file_reader rd{f};
  const std::uint64_t fh = rd.u(0, DOS_LFANEW) + PE_SIGNATURE_SIZE;
  const std::uint64_t sections = rd.u(fh, FH_SECTIONS), optional_size = rd.u(fh, FH_OPTIONAL_SIZE);
  const std::uint64_t characteristics = rd.u(fh, FH_CHARACTERISTICS);
  im.fixed_base = (characteristics & PE_FILE_RELOCS_STRIPPED) != 0;
  if ((characteristics & PE_FILE_DLL) == 0) {
    error = "PE image is not a DLL";
    return false;
  }
  const std::uint64_t opt = fh + PE_FILE_HEADER_SIZE;
  im.kind = file_kind::pe32_plus;
  im.base = rd.u(opt, OH_IMAGE_BASE);
  const std::uint64_t image_size = rd.u(opt, OH_IMAGE_SIZE),
                      headers_size = rd.u(opt, OH_HEADERS_SIZE);
  const std::uint64_t directories = rd.u(opt, OH_DIRECTORY_COUNT);
  if (directories > (optional_size - PE_OPTIONAL_FIXED) / PE_DIRECTORY_SIZE) {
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
      const std::uint64_t at = opt + PE_OPTIONAL_FIXED + PE_DIRECTORY_SIZE * index;
      d.rva = rd.u(at, DD_RVA);
      d.size = rd.u(at, DD_SIZE);
    }
    return d;
  };
  const std::uint64_t table = opt + optional_size;
  im.regions.push_back({im.base, headers_size, 0, headers_size, true, false, false, "headers"});
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::uint64_t at = table + i * PE_SECTION_HEADER_SIZE;
    std::string name;
    for (std::size_t c = 0; c < SH_NAME_SIZE && f[at + c] != 0; ++c)
      name.push_back(static_cast<char>(f[at + c]));
    name = "section " + std::to_string(i) + " (" + name + ")";
    std::uint64_t size = rd.u(at, SH_VIRTUAL_SIZE);
    const std::uint64_t rva = rd.u(at, SH_RVA), raw_size = rd.u(at, SH_RAW_SIZE),
                        raw_offset = rd.u(at, SH_RAW_OFFSET), flags = rd.u(at, SH_CHARACTERISTICS);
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
  const pe_directory exports = directory(PE_DIR_EXPORT);
  im.exports.directory_rva = exports.rva;
  im.exports.directory_size = exports.size;
  const pe_directory imports = directory(PE_DIR_IMPORT);
  im.import_directory_rva = imports.rva;
  im.import_directory_size = imports.size;
  return pe_base_relocations(im, directory(PE_DIR_BASERELOC), error);
}

bool find_pe_exports(const module_image& im, std::span<const std::string_view> names,
                     std::span<exported> out, std::string& error) {
  if (im.exports.directory_size == 0) return true;
  export_view v;
  if (!read_export_directory(im, v, error)) return false;
  // A name longer than every name asked for matches none of them: no need to read on.
  std::size_t longest = 0;
  for (std::string_view n : names) longest = std::max(longest, n.size());
  const auto all_found = [&] {
    return std::all_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(names.size()),
                       [](const exported& e) { return e.found; });
  };
  // One pass over the name table: each name asked for takes its first entry.
  for (std::uint64_t i = 0; i < v.names && !all_found(); ++i) {
    const std::uint64_t name_rva = mapped(im, v.name_table + EXPORT_NAME.width * i, EXPORT_NAME);
    const std::uint64_t index =
        mapped(im, v.ordinal_table + EXPORT_ORDINAL.width * i, EXPORT_ORDINAL);
    std::string name;
    if (!name_at(im, im.base + name_rva, name, longest + 1)) {
      error = "export name " + std::to_string(i) + " at " + im.where(im.base + name_rva) +
              " is not inside a section";
      return false;
    }
    const auto wanted = std::find(names.begin(), names.end(), name);
    if (wanted == names.end()) continue;
    exported& e = out[static_cast<std::size_t>(wanted - names.begin())];
    if (e.found) continue;
    if (index >= v.functions) {
      error = "export " + name + " names entry " + std::to_string(index) + " of " +
              std::to_string(v.functions);
      return false;
    }
    std::uint64_t address;
    if (!export_entry(im, v, index, name, address, error)) return false;
    e = {true, address};
  }
  return true;
}

bool find_pe_ordinal(const module_image& im, std::uint32_t ordinal, exported& out,
                     std::string& error) {
  if (im.exports.directory_size == 0) return true;
  export_view v;
  if (!read_export_directory(im, v, error)) return false;
  if (ordinal < v.ordinal_base || ordinal - v.ordinal_base >= v.functions) return true;
  std::uint64_t address;
  if (!export_entry(im, v, ordinal - v.ordinal_base, "ordinal " + std::to_string(ordinal), address,
                    error))
    return false;
  out = {true, address};
  return true;
}

bool find_pe_imports(const module_image& im, std::vector<imported>& out, bool& more,
                     std::string& error) {
  if (im.import_directory_size == 0) return true;
  // Descriptors up to the all-zero one, at most as many as the file's bytes could hold.
  const std::uint64_t most = im.file.size() / IMPORT_DESCRIPTOR_SIZE;
  std::uint64_t d = im.base + im.import_directory_rva;
  for (std::uint64_t n = 0;; ++n, d += IMPORT_DESCRIPTOR_SIZE) {
    unsigned char desc[IMPORT_DESCRIPTOR_SIZE];
    if (n > most) {
      error = "import directory has more descriptors than the file could hold";
      return false;
    }
    if (!im.bytes(d, sizeof desc, desc)) {
      error = "import descriptor at " + im.where(d) + " is not inside a section";
      return false;
    }
    if (std::all_of(std::begin(desc), std::end(desc), [](unsigned char c) { return c == 0; }))
      return true;
    std::string library;
    const std::uint64_t name = im.base + get(desc, ID_NAME);
    if (!name_at(im, name, library, NAME_SHOWN)) {
      error = "import library name at " + im.where(name) + " is not inside a section";
      return false;
    }
    // The lookup table when there is one; the address table holds the same before loading.
    const std::uint64_t lookup =
        get(desc, ID_LOOKUP) != 0 ? get(desc, ID_LOOKUP) : get(desc, ID_ADDRESSES);
    for (std::uint64_t e = im.base + lookup;; e += IMPORT_ENTRY.width) {
      std::uint64_t entry;
      if (!number_at(im, e, IMPORT_ENTRY.width, entry)) {
        error = "import entry at " + im.where(e) + " is not inside a section";
        return false;
      }
      if (entry == 0) break;
      if (out.size() == IMPORTS_READ) {
        more = true;
        return true;
      }
      std::string function;
      if ((entry & IMPORT_BY_ORDINAL) != 0) {
        function = std::to_string(entry & IMPORT_ORDINAL_MASK);
        function.insert(function.begin(), '#');
      } else {
        const std::uint64_t at = im.base + (entry & ~IMPORT_BY_ORDINAL) + IMPORT_HINT_SIZE;
        if (!name_at(im, at, function, NAME_SHOWN)) {
          error = "import name at " + im.where(at) + " is not inside a section";
          return false;
        }
      }
      out.push_back({library, function});
    }
  }
}

}  // namespace mcn::tools::image::detail
