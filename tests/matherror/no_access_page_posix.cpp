// SPDX-License-Identifier: MIT
// no_access_page with mmap: PROT_NONE, so the first touch raises SIGSEGV.
#include <sys/mman.h>

#include <cstdlib>

#include "tests/matherror/no_access_page.hpp"

namespace mcn::test {

void* no_access_page() {
  static void* const page = [] {
    void* p = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    return p;
  }();
  return page;
}

}  // namespace mcn::test
