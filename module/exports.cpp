// SPDX-License-Identifier: MIT
// The exported entry points and the one piece of state the handshake sets.
#include "module/exports.hpp"

#include "module/host_context.hpp"
#include "module/id_records.hpp"

#if defined(_WIN32)
#define MCN_EXPORT  // exports and their ordinals come from the module definition file
#else
#define MCN_EXPORT __attribute__((visibility("default")))
#endif

constinit mcn_host_context* host_context = nullptr;

extern "C" MCN_EXPORT const image_information* mcn_main(mcn_host_context* context,
                                                        std::uint64_t /*unused*/) noexcept {
  host_context = context;
  return &mcn::module::identification.block;
}

extern "C" MCN_EXPORT std::uint64_t vxvercn1(void* buffer) noexcept {
  // A byte loop: the buffer need not be aligned, and the module links no memcpy.
  const auto* from = reinterpret_cast<const unsigned char*>(&mcn::module::identification.version);
  auto* to = static_cast<unsigned char*>(buffer);
  for (std::size_t i = 0; i < sizeof(version_record); ++i) to[i] = from[i];
  return 0;
}
