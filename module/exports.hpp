// SPDX-License-Identifier: MIT
// The module's two exports, as the host sees them; their types are those of qodx4471.h.
#pragma once

#include <cstdint>
#include <type_traits>

#include "qodx4471.h"

extern "C" {
// Load handshake: keeps the host context address and answers with the image information block.
const image_information* mcn_main(mcn_host_context* context, std::uint64_t unused) noexcept;
// Copies the 208-byte version record into `buffer` and returns 0.
std::uint64_t vxvercn1(void* buffer) noexcept;
}

static_assert(std::is_convertible_v<decltype(&mcn_main), mcn_main_fn*>);
static_assert(std::is_convertible_v<decltype(&vxvercn1), vxvercn1_fn*>);
