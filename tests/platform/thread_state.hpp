// SPDX-License-Identifier: MIT
// What the per-thread word and environment tests need from the system: setting an
// environment variable, and (on Windows) the thread's last-error code.
#pragma once

namespace mcn::testing {

// Sets `name` to `value` in the process environment, or removes it for nullptr.
void set_environment(const char* name, const char* value);

// Sets the thread's last-error code, reads a per-thread word, and answers whether the code
// survived the read; true where the system has no such code.
bool last_error_survives_a_read();

}  // namespace mcn::testing
