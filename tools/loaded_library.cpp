// SPDX-License-Identifier: MIT
// The platform-independent part of loaded_library: the check of a file before the platform
// loader sees it, and queries over the mapped segments that the platform file collected
// when the library was loaded.
#include "tools/loaded_library.hpp"

#include "tools/file_input.hpp"
#include "tools/module_image.hpp"

namespace mcn::tools {

bool loaded_library::file_is_sound(const std::string& file, const std::string& path) {
  std::vector<unsigned char> bytes;
  if (!read_module_file(file, bytes, error_)) return false;
  const std::string bad = image::check_container(
      bytes, loads_pe() ? image::file_kind::pe32_plus : image::file_kind::elf64, machine());
  if (bad.empty()) return true;
  error_ = path + ": " + bad;
  return false;
}

image::machine loaded_library::machine() {
  // The build says which machine the tools are for (0 or 1).
  return MCN_LOADS_AARCH64 ? image::machine::aarch64 : image::machine::x86_64;
}

bool loaded_library::contains(std::uintptr_t address, std::size_t size) const {
  // A range may run over adjacent segments or regions of different protection, all readable.
  while (size > 0) {
    const segment* hit = nullptr;
    for (const segment& s : segments_)
      if (s.readable && address >= s.start && address < s.end) hit = &s;
    if (hit == nullptr) return false;
    const std::size_t here = hit->end - address;
    if (size <= here) return true;
    size -= here;
    address = hit->end;
  }
  return true;
}

bool loaded_library::contains_code(std::uintptr_t address) const {
  for (const segment& s : segments_)
    if (s.executable && address >= s.start && address < s.end) return true;
  return false;
}

}  // namespace mcn::tools
