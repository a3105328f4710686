// The host context: the module's only view of host memory.
//
// The host owns and lays out the context; the module follows these offsets and no others.
// Every address on the way is 8 bytes, little-endian. The call-out byte is the only host
// memory the module ever writes.
#pragma once

#include <cstddef>

namespace mcn::module {

inline constexpr std::size_t CONTEXT_INTERFACE_OFFSET = 0x000;      // -> host_interface
inline constexpr std::size_t CONTEXT_FLAGS_OFFSET = 0x008;          // -> host_flags
inline constexpr std::size_t INTERFACE_ENTRY_TABLE_OFFSET = 0x008;  // -> host_entry_table
inline constexpr std::size_t ENTRY_TABLE_CALLOUT_OFFSET = 0x010;  // third slot: host_callout_entry
inline constexpr std::size_t FLAGS_CALLOUT_BYTE = 1;              // callout_flag in host_flags

}  // namespace mcn::module

// Set by mcn_main, read afresh by every call-out; null until the first handshake.
extern "C" void* host_context;
