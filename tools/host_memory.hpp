// SPDX-License-Identifier: MIT
// A minimal host for the module's call-out, for the tools, tests and benchmarks: the host
// context and the structures reached from it, laid out as qodx4471.h gives them.
#pragma once

#include <array>

#include "qodx4471.h"

namespace mcn::tools {

struct host_memory {
  mcn_host_context context;
  host_interface interface;
  host_entry_table entries;
  // host_flags and the bytes after it: the module may write callout_flag and nothing else.
  std::array<unsigned char, 8> flags;

  // Links the structures to each other, with `entry` in the call-out slot and nothing in
  // the other slots. The flags are left as they are.
  void link(void* entry) noexcept {
    entries = {nullptr, nullptr, reinterpret_cast<host_callout_entry_fn*>(entry)};
    interface = {nullptr, &entries};
    context = {&interface, reinterpret_cast<host_flags*>(flags.data())};
  }

  unsigned char& callout_flag() noexcept { return flags[MCN_FLAGS_CALLOUT_BYTE]; }
};

}  // namespace mcn::tools
