// SPDX-License-Identifier: MIT
// no_access_page with VirtualAlloc: PAGE_NOACCESS, so the first touch is an access violation.
#include <windows.h>

#include <cstdlib>

#include "tests/matherror/no_access_page.hpp"

namespace mcn::test {

void* no_access_page() {
  static void* const page = [] {
    void* p = ::VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
    if (p == nullptr) std::abort();
    return p;
  }();
  return page;
}

}  // namespace mcn::test
