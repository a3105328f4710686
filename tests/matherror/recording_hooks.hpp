// SPDX-License-Identifier: MIT
// Hooks that record what they are handed: this program's own matherrf and matherrl, which
// replace the library's defaults, and a host whose call-out entry does the same for double
// records arriving through the real thunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/matherror/test_values.hpp"
#include "tools/host_memory.hpp"

namespace mcn::test {

struct hook_call {
  precision prec;  // which hook ran: f32 matherrf, f64 the host entry, f80 matherrl
  std::int32_t type;
  std::string name;
  raw_value arg1, arg2, retval;  // as handed over, before any replacement
};

struct hook_log {
  std::vector<hook_call> calls;
  std::optional<value_bits> replacement;  // written into retval by every hook when set
  void reset() { *this = {}; }
};

extern hook_log hooks;

// The host whose call-out entry is the recording entry; install_host() runs the handshake
// with it.
extern tools::host_memory host;
void install_host();

}  // namespace mcn::test
