// Header checks of library files: every offset is range-checked before it is followed.
#include "tools/module_file.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mcn::tools {
namespace {

// Little-endian reads at an offset already known to be in range.
std::uint64_t le(std::span<const unsigned char> f, std::size_t at, std::size_t width) {
  // Bytes are taken from the highest address down, so the last one shifted in is the lowest. The
  // bytes 34 12 read with width 2 give 0x12, then 0x1234.
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | f[at + i];
  return v;
}

// True when [offset, offset + size) lies inside a file of `file_size` bytes, without overflow.
bool in_file(std::uint64_t offset, std::uint64_t size, std::size_t file_size) {
  // The subtraction runs only once offset is known not to exceed file_size, so it cannot wrap, as
  // offset + size could. In a file of 100 bytes, offset 90 with size 10 passes and size 11 fails.
  return offset <= file_size && size <= file_size - offset;
}

// ELF64 header fields and constants used below.
constexpr std::size_t ELF_HEADER_SIZE = 64;
constexpr std::size_t ELF_PHDR_SIZE = 56;
constexpr std::size_t ELF_SHDR_SIZE = 64;
constexpr unsigned ELF_CLASS_64 = 2;
constexpr unsigned ELF_DATA_LE = 1;
constexpr unsigned ELF_TYPE_DYN = 3;
constexpr unsigned ELF_MACHINE_X86_64 = 62;
constexpr unsigned ELF_PT_NULL = 0;  // an unused entry, with no file range
constexpr unsigned SHT_NOBITS = 8;

// PE constants.
constexpr std::uint64_t PE_SIGNATURE = 0x0000'4550;  // "PE\0\0"
constexpr unsigned PE_MACHINE_AMD64 = 0x8664;
constexpr unsigned PE_MAGIC_PE32_PLUS = 0x20B;
constexpr std::size_t PE_FILE_HEADER_SIZE = 20;
constexpr std::size_t PE_SECTION_HEADER_SIZE = 40;
constexpr std::size_t DOS_LFANEW_OFFSET = 0x3C;
constexpr std::size_t COFF_SYMBOL_SIZE = 18;

}  // namespace

std::string check_elf_library(std::span<const unsigned char> f) {
  const std::size_t n = f.size();
  if (n < ELF_HEADER_SIZE || std::memcmp(f.data(),
                                         "\x7F"
                                         "ELF",
                                         4) != 0)
    return "not an ELF file";
  // Class and byte order come before the wider fields, because the offsets below belong to the
  // 64-bit layout and le() assumes little-endian data.
  if (f[4] != ELF_CLASS_64 || f[5] != ELF_DATA_LE) return "not a 64-bit little-endian ELF file";
  if (le(f, 16, 2) != ELF_TYPE_DYN) return "not an ELF shared object";
  if (le(f, 18, 2) != ELF_MACHINE_X86_64) return "not an x86-64 ELF file";
  const std::uint64_t phoff = le(f, 32, 8), shoff = le(f, 40, 8);
  const std::uint64_t phentsize = le(f, 54, 2), phnum = le(f, 56, 2);
  const std::uint64_t shentsize = le(f, 58, 2), shnum = le(f, 60, 2);
  if (phnum == 0) return "ELF file without program headers";
  if (phentsize != ELF_PHDR_SIZE) return "ELF program header size is not 56";
  // The count comes from a 16-bit field, so the product stays below 4 MB and cannot overflow.
  // Passing here puts each entry read by the loop inside the file.
  if (!in_file(phoff, phnum * ELF_PHDR_SIZE, n)) return "file is truncated (program headers)";
  for (std::uint64_t i = 0; i < phnum; ++i) {
    const std::size_t at = static_cast<std::size_t>(phoff + i * ELF_PHDR_SIZE);
    if (le(f, at, 4) == ELF_PT_NULL) continue;
    // These are the segment's file offset and file size. Its size in memory is not compared, since
    // that may be larger than what the file holds.
    if (!in_file(le(f, at + 8, 8), le(f, at + 32, 8), n)) return "file is truncated (segment data)";
  }
  // A shared object can load without section headers, so a count of zero skips this part and shoff
  // is not looked at.
  if (shnum != 0) {
    if (shentsize != ELF_SHDR_SIZE) return "ELF section header size is not 64";
    if (!in_file(shoff, shnum * ELF_SHDR_SIZE, n)) return "file is truncated (section headers)";
    for (std::uint64_t i = 0; i < shnum; ++i) {
      const std::size_t at = static_cast<std::size_t>(shoff + i * ELF_SHDR_SIZE);
      // Such a section, .bss for example, states a size but occupies no bytes in the file, so a
      // range check could refuse a complete file.
      if (le(f, at + 4, 4) == SHT_NOBITS) continue;
      if (!in_file(le(f, at + 24, 8), le(f, at + 32, 8), n))
        return "file is truncated (section data)";
    }
  }
  return {};
}

std::string check_pe_library(std::span<const unsigned char> f) {
  const std::size_t n = f.size();
  if (n < DOS_LFANEW_OFFSET + 4 || f[0] != 'M' || f[1] != 'Z') return "not a PE file";
  const std::uint64_t nt = le(f, DOS_LFANEW_OFFSET, 4);
  // The range covers the signature and the file header together, 24 bytes, and must be tested
  // first because the right-hand side already reads at nt.
  if (!in_file(nt, 4 + PE_FILE_HEADER_SIZE, n) ||
      le(f, static_cast<std::size_t>(nt), 4) != PE_SIGNATURE)
    return "not a PE file (no PE signature)";
  const std::size_t fh = static_cast<std::size_t>(nt + 4);
  if (le(f, fh, 2) != PE_MACHINE_AMD64) return "not an x86-64 PE file";
  const std::uint64_t sections = le(f, fh + 2, 2);
  const std::uint64_t optional_size = le(f, fh + 16, 2);
  const std::size_t opt = fh + PE_FILE_HEADER_SIZE;
  // The minimum of 64 keeps the four-byte read at opt + 60 inside the optional header.
  if (optional_size < 64 || !in_file(opt, optional_size, n))
    return "file is truncated (optional header)";
  if (le(f, opt, 2) != PE_MAGIC_PE32_PLUS) return "not a PE32+ image";
  if (!in_file(0, le(f, opt + 60, 4), n)) return "file is truncated (headers)";
  // The section table starts where the optional header's stated size ends. With nt = 0x80, fh is
  // 0x84 and opt 0x98, so an optional size of 0xF0 puts the table at 0x188.
  const std::uint64_t table = opt + optional_size;
  if (!in_file(table, sections * PE_SECTION_HEADER_SIZE, n))
    return "file is truncated (section table)";
  for (std::uint64_t i = 0; i < sections; ++i) {
    const std::size_t at = static_cast<std::size_t>(table + i * PE_SECTION_HEADER_SIZE);
    const std::uint64_t raw_size = le(f, at + 16, 4), raw_offset = le(f, at + 20, 4);
    if (raw_size != 0 && !in_file(raw_offset, raw_size, n))
      return "file is truncated (section data)";
  }
  // The loader never reads the COFF symbols at the end of the file, so only this check
  // sees a file cut short there.
  const std::uint64_t symbols = le(f, fh + 8, 4), symbol_count = le(f, fh + 12, 4);
  if (symbols != 0) {
    // The string table follows the symbols directly and opens with its own length in four bytes,
    // hence the + 4 below. Ten symbols at 1000 put it at 1180, so the file must reach 1184 before
    // that length is read.
    const std::uint64_t strings = symbols + symbol_count * COFF_SYMBOL_SIZE;
    if (!in_file(symbols, symbol_count * COFF_SYMBOL_SIZE + 4, n) ||
        !in_file(strings, le(f, static_cast<std::size_t>(strings), 4), n))
      return "file is truncated (symbol table)";
  }
  return {};
}

bool read_file(const std::string& path, std::size_t limit, std::string& bytes, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  bytes.clear();
  char chunk[65536];
  bool ok = true;
  for (;;) {
    const std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.append(chunk, got);
    // Testing after each chunk stops an oversized file early, with at most one chunk held beyond
    // the limit. A file of exactly `limit` bytes passes.
    if (bytes.size() > limit) {
      error = path + ": file too large for a module";
      ok = false;
      break;
    }
    // A short read means end of file or an error, and ferror tells them apart. A file of exactly
    // 65536 bytes takes a second read, which returns 0.
    if (got < sizeof chunk) {
      if (std::ferror(file)) {
        error = path + ": " + std::strerror(errno);
        ok = false;
      }
      break;
    }
  }
  std::fclose(file);
  return ok;
}

}  // namespace mcn::tools
