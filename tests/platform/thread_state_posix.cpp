// SPDX-License-Identifier: MIT
// thread_state.hpp where the C library keeps the environment.
#include <cstdlib>

#include "tests/platform/thread_state.hpp"

namespace mcn::testing {

void set_environment(const char* name, const char* value) {
  if (value == nullptr)
    unsetenv(name);
  else
    setenv(name, value, 1);
}

bool last_error_survives_a_read() { return true; }

}  // namespace mcn::testing
