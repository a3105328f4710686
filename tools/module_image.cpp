// SPDX-License-Identifier: MIT
// The module image's queries: regions, relocations and bytes as mapped. The decoders that
// fill it are module_image_elf.cpp and module_image_pe.cpp, chosen by the file's magic in
// module_image_decoding.cpp.
//
// Loops run over entries that are already known to lie inside the file, or are bounded by
// a count that was checked that way, so no file makes the decoder read outside its bytes
// or run for longer than a few passes over them.
#include "tools/module_image.hpp"

#include <algorithm>

namespace mcn::tools::image {
std::uint64_t le(const unsigned char* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

std::string_view machine_name(machine m) { return m == machine::aarch64 ? "AArch64" : "x86-64"; }

std::string module_image::kind_text() const {
  const std::string name(machine_name(arch));
  return kind == file_kind::elf64 ? "ELF64 " + name + " shared object" : "PE32+ " + name + " DLL";
}

const region* module_image::find(std::uint64_t address, std::uint64_t size) const {
  // upper_bound finds the first region that starts after the address. As regions are sorted and
  // disjoint, the one before it is the only candidate.
  auto it = std::upper_bound(regions.begin(), regions.end(), address,
                             [](std::uint64_t a, const region& r) { return a < r.start; });
  if (it == regions.begin()) return nullptr;
  --it;
  const std::uint64_t into = address - it->start;
  // Testing `into` first keeps the subtraction from wrapping. The address just past a region's end
  // is refused even for a size of 0.
  return into < it->size && size <= it->size - into ? &*it : nullptr;
}

const relocation* module_image::relocated(std::uint64_t address, std::uint64_t size) const {
  // The relocations are disjoint: the one that could overlap is the last starting before
  // address + size.
  const std::uint64_t end = size > ~std::uint64_t{0} - address ? ~std::uint64_t{0} : address + size;
  auto it = std::lower_bound(relocations.begin(), relocations.end(), end,
                             [](const relocation& r, std::uint64_t a) { return r.at < a; });
  if (it == relocations.begin()) return nullptr;
  --it;
  // With a relocation of width 8 at 0x2000, a query for 4 bytes at 0x2004 finds it, and one at
  // 0x2008 does not. When a range touches several relocations, the one at the highest address is
  // returned.
  return it->at + it->width > address ? &*it : nullptr;
}

const std::string* module_image::unresolved_at(std::uint64_t at) const {
  auto it =
      std::lower_bound(unresolved.begin(), unresolved.end(), at,
                       [](const unresolved_relocation& u, std::uint64_t a) { return u.at < a; });
  // Only the exact start of a relocation matches; an address in its middle gives nullptr. The
  // pointer refers into `unresolved`, so it lasts only until that vector changes.
  return it != unresolved.end() && it->at == at ? &it->why : nullptr;
}

bool module_image::bytes(std::uint64_t address, std::uint64_t size, unsigned char* out) const {
  const region* r = find(address, size);
  if (r == nullptr || !r->readable) return false;
  const std::uint64_t into = address - r->start;
  // A region may be larger in memory than in the file. With a file_size of 0x200, offsets up to
  // 0x1FF come from the file and later ones are filled with zero.
  for (std::uint64_t i = 0; i < size; ++i)
    out[i] = into + i < r->file_size ? file[r->file_offset + into + i] : 0;
  return true;
}

}  // namespace mcn::tools::image
