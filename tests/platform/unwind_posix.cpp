// SPDX-License-Identifier: MIT
// The unwinding host where raise_exception has the stand-in handler: the handler longjmps
// to the recovery point. The frames it skips are the module's, which hold nothing to
// destroy, and longjmp lets the sanitizers see the stack being abandoned.
#include <csetjmp>

#include "platform/exception_handler.hpp"
#include "tests/platform/unwind.hpp"

namespace mcn::test {
namespace {

std::jmp_buf recovery;
unwind_seen seen{};

platform::exception_disposition unwind_handler(std::uint32_t code) noexcept {
  ++seen.raises;
  seen.code = code;
  std::longjmp(recovery, 1);
}

}  // namespace

bool run_unwinding(void (*fn)(void*), void* arg) {
  seen = {};
  const platform::exception_handler previous = platform::set_exception_handler(&unwind_handler);
  volatile bool abandoned = false;
  if (setjmp(recovery) == 0) {
    fn(arg);
  } else {
    abandoned = true;
  }
  platform::set_exception_handler(previous);
  return abandoned;
}

void unwind_now() { std::longjmp(recovery, 1); }

unwind_seen last_unwind() { return seen; }

}  // namespace mcn::test
