// SPDX-License-Identifier: MIT
// Raising continuable operating-system exceptions.
//
// raise_exception(code) means RaiseException(code, 0, 0, nullptr): no flags, so a handler
// may continue execution, and no parameters. When a handler continues, the call returns
// and the raising routine carries on with its defined result.
#pragma once

#include <cstdint>

#include "qodx4471.h"

namespace mcn::platform {

// The module's exception codes, as hosts see them in qodx4471.h.
inline constexpr std::uint32_t EXC_POWER_DOMAIN = MCN_EXC_POWER_DOMAIN;
inline constexpr std::uint32_t EXC_FLT_DIVIDE_BY_ZERO = MCN_EXC_FLT_DIVIDE_BY_ZERO;
inline constexpr std::uint32_t EXC_FLT_OVERFLOW = MCN_EXC_FLT_OVERFLOW;
inline constexpr std::uint32_t EXC_FLT_UNDERFLOW = MCN_EXC_FLT_UNDERFLOW;

// The codes the module raises; a host's handler uses it to leave every other exception alone.
constexpr bool is_module_exception(std::uint32_t code) noexcept {
  return code == EXC_POWER_DOMAIN || code == EXC_FLT_DIVIDE_BY_ZERO || code == EXC_FLT_OVERFLOW ||
         code == EXC_FLT_UNDERFLOW;
}

void raise_exception(std::uint32_t code) noexcept;

}  // namespace mcn::platform
