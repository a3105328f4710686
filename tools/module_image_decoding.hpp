// SPDX-License-Identifier: MIT
// What the ELF and PE decoders share (module_image_decoding.cpp): little-endian fields of
// the file's records, checked ranges, and reads of the mapped image; and each decoder's
// entry points, which module_image_decoding.cpp calls by the file's kind. Internal to the
// decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tools/module_image.hpp"

namespace mcn::tools::image::detail {

inline constexpr std::size_t WORD = 8;  // every address of a 64-bit image

// Names are read no further than a comparison or a message needs, so that no table of
// many long names makes the decoder's work grow with their length.
inline constexpr std::size_t NAME_SHOWN = 64;  // in a message

// One little-endian field of a record: where it lies in the record, and its width.
struct field {
  std::uint32_t offset;
  std::uint32_t width;
};

// The field `x` of the record whose bytes start at `record`.
inline std::uint64_t get(const unsigned char* record, field x) {
  return le(record + x.offset, x.width);
}

// [offset, offset + size) inside `total` bytes, without overflow.
inline bool fits(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
  return offset <= total && size <= total - offset;
}

std::string hex(std::uint64_t v);

// Reads fields of records in the file, at offsets checked by the caller.
struct file_reader {
  std::span<const unsigned char> f;
  std::uint64_t u(std::uint64_t record, field x) const { return get(f.data() + record, x); }
  bool has(std::uint64_t at, std::uint64_t size) const { return fits(at, size, f.size()); }
};

// Checks the regions: none empty, none overlapping; sorts them by address.
bool check_regions(std::vector<region>& regions, std::string& error);

// Sorts the relocations and the unresolved ones by address; false with `error` when two
// relocations write the same bytes.
bool sort_relocations(std::vector<relocation>& rel, std::vector<unresolved_relocation>& open,
                      std::string& error);

// Reads the NUL-terminated name at `address`, at most `limit` characters of it (a longer
// name comes back cut to `limit`); false when its bytes leave the mapped image first.
bool name_at(const module_image& im, std::uint64_t address, std::string& out, std::size_t limit);

// Reads `width` bytes at `address` as a number; false when they are not mapped.
bool number_at(const module_image& im, std::uint64_t address, std::size_t width, std::uint64_t& v);

// True when [start, start + size) lies in one region and is backed by the file: a table the
// loader reads before anything is written, so it cannot lie in zero-filled memory.
bool in_file_bytes(const module_image& im, std::uint64_t start, std::uint64_t size);

// The container checks of check_container(); an ELF file may be for any machine the decoder
// knows when `arch` is null.
std::string check_elf_container(const file_reader& rd, const machine* arch);
std::string check_pe_container(const file_reader& rd, machine arch);
bool decode_elf(std::span<const unsigned char> f, module_image& im, std::string& error);
bool decode_pe(std::span<const unsigned char> f, module_image& im, std::string& error);
bool find_elf_exports(const module_image& im, std::span<const std::string_view> names,
                      std::span<exported> out, std::string& error);
bool find_pe_exports(const module_image& im, std::span<const std::string_view> names,
                     std::span<exported> out, std::string& error);
bool find_pe_ordinal(const module_image& im, std::uint32_t ordinal, exported& out,
                     std::string& error);
bool find_pe_imports(const module_image& im, std::vector<imported>& out, bool& more,
                     std::string& error);

}  // namespace mcn::tools::image::detail
