// SPDX-License-Identifier: MIT
// The unwinding host under Windows: a first vectored exception handler that takes the
// module's codes and jumps to the recovery point instead of continuing. GCC's built-in
// setjmp/longjmp restore only the frame, the stack pointer and the resume address (the
// receiving function keeps nothing in registers across it), so the jump does not depend on
// the C runtime unwinding through the kernel's dispatch frames.
#include <windows.h>

#include "platform/raise.hpp"
#include "tests/platform/unwind.hpp"

namespace mcn::test {
namespace {

void* recovery[5];
unwind_seen seen{};
bool armed = false;

LONG CALLBACK unwind_handler(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  const auto code = static_cast<std::uint32_t>(rec->ExceptionCode);
  if (!armed || !platform::is_module_exception(code)) return EXCEPTION_CONTINUE_SEARCH;
  ++seen.raises;
  seen.code = code;
  seen.flags = static_cast<std::uint32_t>(rec->ExceptionFlags);
  seen.parameter_count = static_cast<std::uint32_t>(rec->NumberParameters);
  __builtin_longjmp(recovery, 1);
}

__attribute__((noinline)) bool run_guarded(void (*fn)(void*), void* arg) {
  if (__builtin_setjmp(recovery) == 0) {
    fn(arg);
    return false;
  }
  return true;
}

}  // namespace

bool run_unwinding(void (*fn)(void*), void* arg) {
  seen = {};
  void* handle = AddVectoredExceptionHandler(1, &unwind_handler);
  armed = true;
  const bool abandoned = run_guarded(fn, arg);
  armed = false;
  RemoveVectoredExceptionHandler(handle);
  return abandoned;
}

void unwind_now() { __builtin_longjmp(recovery, 1); }

unwind_seen last_unwind() { return seen; }

}  // namespace mcn::test
