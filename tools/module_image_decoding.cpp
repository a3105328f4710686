// SPDX-License-Identifier: MIT
// The reads and checks that the ELF and PE decoders share: the mapped image read byte by
// byte, names and numbers at addresses, the regions' and the relocations' checks.
//
// Every number read from the file is a claim to check: offsets and sizes against the file,
// addresses against the mapped regions, counts against the bytes that would hold them.
#include "tools/module_image_decoding.hpp"

#include <algorithm>
#include <cstdio>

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
