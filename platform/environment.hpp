// SPDX-License-Identifier: MIT
// Reading one environment variable without the heap and without the C runtime's copy of
// the environment: on Windows from KERNEL32 (GetEnvironmentVariableA), so whatever links
// it needs no C runtime for it; elsewhere from the C library's getenv.
#pragma once

#include <cstddef>

#if defined(_WIN32)

extern "C" __declspec(dllimport) unsigned long __stdcall GetEnvironmentVariableA(
    const char* name, char* buffer, unsigned long size);

namespace mcn::platform {

// The variable's text, copied into `buffer`; nullptr when it is unset, empty or longer than
// the buffer holds.
template <std::size_t N>
const char* environment_value(const char* name, char (&buffer)[N]) noexcept {
  static_assert(N > 1 && N < 0x1000, "a small buffer on the caller's stack");
  const unsigned long length = GetEnvironmentVariableA(name, buffer, N);
  return length == 0 || length >= N ? nullptr : buffer;
}

}  // namespace mcn::platform

#else

#include <cstdlib>

namespace mcn::platform {

// The variable's text where the C library keeps it; the buffer is not needed.
template <std::size_t N>
const char* environment_value(const char* name, char (&/*buffer*/)[N]) noexcept {
  return std::getenv(name);
}

}  // namespace mcn::platform

#endif
