// Hooks that record what they are handed: this program's own matherrf and matherrl, which
// replace the library's defaults, and a host whose call-out entry does the same for double
// records arriving through the real thunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/matherror/test_values.hpp"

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

// The host: context -> interface -> entry table whose third slot is the recording entry,
// and the flags block. install_host() runs the handshake with it.
struct test_host {
  void* context[2];                    // +0x000 interface, +0x008 flags
  void* interface[2];                  // +0x008 entry table
  void* entries[3];                    // third slot: the call-out entry
  std::array<unsigned char, 8> flags;  // byte 1 is callout_flag
};

extern test_host host;
void install_host();

}  // namespace mcn::test
