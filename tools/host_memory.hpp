// A minimal host for the module's call-out, for the tools, tests and benchmarks: the host
// context and the structures reached from it, at the offsets the module follows.
#pragma once

#include <array>

#include "module/host_context.hpp"

namespace mcn::tools {

struct host_memory {
  void* context[2];                    // +0x000 host_interface, +0x008 host_flags
  void* interface[2];                  // +0x008 host_entry_table
  void* entries[3];                    // third slot: host_callout_entry
  std::array<unsigned char, 8> flags;  // byte 1 is callout_flag

  // Links the structures to each other, with `entry` in the call-out slot and nothing in
  // the other slots. The flags are left as they are.
  void link(void* entry) noexcept {
    constexpr std::size_t word = sizeof(void*);
    for (void*& e : entries) e = nullptr;
    entries[module::ENTRY_TABLE_CALLOUT_OFFSET / word] = entry;
    interface[0] = nullptr;
    interface[module::INTERFACE_ENTRY_TABLE_OFFSET / word] = entries;
    context[module::CONTEXT_INTERFACE_OFFSET / word] = interface;
    context[module::CONTEXT_FLAGS_OFFSET / word] = flags.data();
  }
};

}  // namespace mcn::tools
