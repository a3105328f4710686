// Raising continuable operating-system exceptions.
//
// raise_exception(code) means RaiseException(code, 0, 0, nullptr): no flags, so a handler
// may continue execution, and no parameters. When a handler continues, the call returns
// and the raising routine carries on with its defined result.
#pragma once

#include <cstdint>

namespace mcn::platform {

inline constexpr std::uint32_t EXC_POWER_DOMAIN = 0xE000'0001;    // domain error of power
inline constexpr std::uint32_t EXC_FLT_DIVIDE_BY_ZERO = 0xC000'008E;
inline constexpr std::uint32_t EXC_FLT_OVERFLOW = 0xC000'0091;
inline constexpr std::uint32_t EXC_FLT_UNDERFLOW = 0xC000'0093;

void raise_exception(std::uint32_t code) noexcept;

}  // namespace mcn::platform
