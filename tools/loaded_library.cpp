// The platform-independent part of loaded_library: queries over the mapped segments that
// the platform file collected when the library was loaded.
#include "tools/loaded_library.hpp"

namespace mcn::tools {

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
