// SPDX-License-Identifier: MIT
// A host that does not continue: its exception handler, or its call-out entry, abandons the
// module's frames and resumes at a recovery point set up before the call, as a host that
// unwinds to an outer frame does. One implementation per platform, chosen by CMake: the
// stand-in handler natively, a vectored exception handler under Windows.
#pragma once

#include <cstdint>

namespace mcn::test {

// Runs fn(arg) with the unwinding handler installed for the module's four exception codes.
// Returns true when fn was abandoned (by a raise or by unwind_now), false when it returned.
bool run_unwinding(void (*fn)(void*), void* arg);

// Abandons the innermost run_unwinding call from wherever its fn has got to; for hooks and
// host entries. Only valid inside run_unwinding.
[[noreturn]] void unwind_now();

// What the handler saw during the last run_unwinding call.
struct unwind_seen {
  int raises;          // exceptions that reached the handler
  std::uint32_t code;  // the last one's code
  std::uint32_t flags;
  std::uint32_t parameter_count;
};
unwind_seen last_unwind();

}  // namespace mcn::test
