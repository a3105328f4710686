// SPDX-License-Identifier: MIT
// thread_state.hpp through KERNEL32.
#include <windows.h>

#include "platform/thread_word.hpp"
#include "tests/platform/thread_state.hpp"

namespace mcn::testing {

void set_environment(const char* name, const char* value) { SetEnvironmentVariableA(name, value); }

namespace {
MCN_THREAD_WORD(probe_word);
}

bool last_error_survives_a_read() {
  probe_word = 5;  // takes the slot, so the read below goes to the system
  constexpr DWORD HOST_CODE = 1234;
  SetLastError(HOST_CODE);
  const std::uint32_t value = probe_word;
  return GetLastError() == HOST_CODE && value == 5;
}

}  // namespace mcn::testing
