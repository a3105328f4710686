// Raising continuable operating-system exceptions.
//
// raise_exception(code) means RaiseException(code, 0, 0, nullptr): no flags, so a handler
// may continue execution, and no parameters. When a handler continues, the call returns
// and the raising routine carries on with its defined result.
#pragma once

#include <cstdint>

namespace mcn::platform {

inline constexpr std::uint32_t EXC_POWER_DOMAIN = 0xE000'0001;  // domain error of power
inline constexpr std::uint32_t EXC_FLT_DIVIDE_BY_ZERO = 0xC000'008E;
inline constexpr std::uint32_t EXC_FLT_OVERFLOW = 0xC000'0091;
inline constexpr std::uint32_t EXC_FLT_UNDERFLOW = 0xC000'0093;

// The codes the module raises; a host's handler uses it to leave every other exception alone.
constexpr bool is_module_exception(std::uint32_t code) noexcept {
  return code == EXC_POWER_DOMAIN || code == EXC_FLT_DIVIDE_BY_ZERO || code == EXC_FLT_OVERFLOW ||
         code == EXC_FLT_UNDERFLOW;
}

void raise_exception(std::uint32_t code) noexcept;

}  // namespace mcn::platform
