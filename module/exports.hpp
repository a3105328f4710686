// The module's two exports, as the host sees them.
#pragma once

#include <cstdint>

#include "module/id_records.hpp"

extern "C" {
// Load handshake: keeps the host context address and answers with the image information block.
const mcn::module::layout::image_information* mcn_main(void* context,
                                                       std::uint64_t unused) noexcept;
// Copies the 208-byte version record into `buffer` and returns 0.
std::uint64_t vxvercn1(void* buffer) noexcept;
}
