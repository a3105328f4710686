// SPDX-License-Identifier: MIT
// A page of memory that faults on any read or write, for proving that a path touches none
// of the pointers it is handed.
#pragma once

#include <cstddef>

namespace mcn::test {

// The start of a page mapped with no access, allocated on first use and never freed.
void* no_access_page();
inline constexpr std::size_t NO_ACCESS_OFFSET = 64;  // a 16-byte aligned address inside it

}  // namespace mcn::test
