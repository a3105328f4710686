// SPDX-License-Identifier: MIT
#include "support/raise_capture.hpp"

namespace mcn::test {

std::vector<std::uint32_t> raise_capture::codes() const {
  std::vector<std::uint32_t> out;
  for (const auto& r : raised_) out.push_back(r.code);
  return out;
}

}  // namespace mcn::test
