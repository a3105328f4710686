// SPDX-License-Identifier: MIT
// The reads and checks that the ELF and PE decoders share: the mapped image read byte by
// byte, names and numbers at addresses, the regions' and the relocations' checks; and the
// entry points that choose the decoder by the file's magic.
//
// Every number read from the file is a claim to check: offsets and sizes against the file,
// addresses against the mapped regions, counts against the bytes that would hold them.
#include "tools/module_image_decoding.hpp"

#include <algorithm>
#include <cstdio>

#include "tools/module_magic.hpp"

namespace mcn::tools::image::detail {

std::string hex(std::uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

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

bool sort_relocations(std::vector<relocation>& rel, std::vector<unresolved_relocation>& open,
                      std::string& error) {
  std::sort(
      open.begin(), open.end(),
      [](const unresolved_relocation& a, const unresolved_relocation& b) { return a.at < b.at; });
  std::sort(rel.begin(), rel.end(),
            [](const relocation& a, const relocation& b) { return a.at < b.at; });
  for (std::size_t i = 1; i < rel.size(); ++i)
    if (rel[i].at - rel[i - 1].at < rel[i - 1].width) {
      error = "relocations at " + hex(rel[i - 1].at) + " and " + hex(rel[i].at) + " overlap";
      return false;
    }
  return true;
}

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

bool number_at(const module_image& im, std::uint64_t address, std::size_t width, std::uint64_t& v) {
  unsigned char b[WORD];
  if (width > WORD || !im.bytes(address, width, b)) return false;
  v = le(b, width);
  return true;
}

bool in_file_bytes(const module_image& im, std::uint64_t start, std::uint64_t size) {
  const region* r = im.find(start, size);
  return r != nullptr && start + size - r->start <= r->file_size;
}

}  // namespace mcn::tools::image::detail

namespace mcn::tools::image {

using namespace detail;

std::string where(std::uint64_t address, std::uint64_t base) {
  return address >= base ? "module+" + hex(address - base) : "module-" + hex(base - address);
}

std::string module_image::where(std::uint64_t address) const { return image::where(address, base); }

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
