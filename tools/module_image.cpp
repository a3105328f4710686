// SPDX-License-Identifier: MIT
// The module image's queries (regions, relocations, bytes as mapped) and the choice of
// decoder by the file's magic; the decoders themselves are module_image_elf.cpp and
// module_image_pe.cpp, with what they share in module_image_decoding.cpp.
//
// Loops run over entries that are already known to lie inside the file, or are bounded by
// a count that was checked that way, so no file makes the decoder read outside its bytes
// or run for longer than a few passes over them.
#include "tools/module_image.hpp"

#include <algorithm>

#include "tools/module_image_decoding.hpp"
#include "tools/module_magic.hpp"

namespace mcn::tools::image {
std::uint64_t le(const unsigned char* p, std::size_t width) {
  std::uint64_t v = 0;
  for (std::size_t i = width; i-- > 0;) v = v << 8 | p[i];
  return v;
}

using namespace detail;

std::string_view machine_name(machine m) { return m == machine::aarch64 ? "AArch64" : "x86-64"; }

std::string module_image::kind_text() const {
  const std::string name(machine_name(arch));
  return kind == file_kind::elf64 ? "ELF64 " + name + " shared object" : "PE32+ " + name + " DLL";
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
  // The relocations are disjoint: the one that could overlap is the last starting before
  // address + size.
  const std::uint64_t end = size > ~std::uint64_t{0} - address ? ~std::uint64_t{0} : address + size;
  auto it = std::lower_bound(relocations.begin(), relocations.end(), end,
                             [](const relocation& r, std::uint64_t a) { return r.at < a; });
  if (it == relocations.begin()) return nullptr;
  --it;
  return it->at + it->width > address ? &*it : nullptr;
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

std::string check_container(std::span<const unsigned char> file, file_kind kind, machine arch) {
  const file_reader rd{file};
  return kind == file_kind::pe32_plus ? check_pe_container(rd, arch)
                                      : check_elf_container(rd, &arch);
}

bool decode(std::span<const unsigned char> file, module_image& out, std::string& error) {
  out = module_image{};
  out.file = file;
  if (!has_module_magic(file)) {
    error = "not an ELF or PE file";
    return false;
  }
  const file_kind kind = file[0] == 'M' ? file_kind::pe32_plus : file_kind::elf64;
  // Every PE file we decode is for x86-64; an ELF file may be for any machine we know.
  const file_reader rd{file};
  error = kind == file_kind::pe32_plus ? check_pe_container(rd, machine::x86_64)
                                       : check_elf_container(rd, nullptr);
  if (!error.empty()) return false;
  return kind == file_kind::pe32_plus ? decode_pe(file, out, error) : decode_elf(file, out, error);
}

bool find_exports(const module_image& im, std::span<const std::string_view> names,
                  std::span<exported> out, std::string& error) {
  for (exported& e : out) e = exported{};
  if (out.size() < names.size()) names = names.first(out.size());
  return im.kind == file_kind::pe32_plus ? find_pe_exports(im, names, out, error)
                                         : find_elf_exports(im, names, out, error);
}

bool find_export_by_ordinal(const module_image& im, std::uint32_t ordinal, exported& out,
                            std::string& error) {
  out = exported{};
  return im.kind != file_kind::pe32_plus || find_pe_ordinal(im, ordinal, out, error);
}

bool find_imports(const module_image& im, std::vector<imported>& out, bool& more,
                  std::string& error) {
  out.clear();
  more = false;
  return im.kind != file_kind::pe32_plus || find_pe_imports(im, out, more, error);
}

}  // namespace mcn::tools::image
