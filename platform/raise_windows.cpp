// SPDX-License-Identifier: MIT
// raise_exception on Windows: the kernel's RaiseException, declared here so that the module
// needs no Windows headers and imports exactly this one function from KERNEL32.
#include "platform/raise.hpp"

extern "C" __declspec(dllimport) void __stdcall RaiseException(unsigned long code,
                                                               unsigned long flags,
                                                               unsigned long argument_count,
                                                               const unsigned long long* arguments);

namespace mcn::platform {

void raise_exception(std::uint32_t code) noexcept { RaiseException(code, 0, 0, nullptr); }

}  // namespace mcn::platform
