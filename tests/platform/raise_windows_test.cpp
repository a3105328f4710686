// SPDX-License-Identifier: MIT
// raise_exception on Windows: the kernel's RaiseException as a real vectored exception
// handler sees it, and the end of a process that nobody continues.
#include <windows.h>
// windows.h first: the test framework's headers expect its definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "platform/raise.hpp"

namespace {

struct raise_case {
  std::uint32_t code;
  const char* why;
};
constexpr raise_case raise_cases[] = {
    {mcn::platform::EXC_POWER_DOMAIN, "the domain error of power"},
    {mcn::platform::EXC_FLT_DIVIDE_BY_ZERO, "floating-point divide by zero"},
    {mcn::platform::EXC_FLT_OVERFLOW, "floating-point overflow"},
    {mcn::platform::EXC_FLT_UNDERFLOW, "floating-point underflow"},
};

// What the vectored handler saw while armed. Handlers run on the raising thread; the test
// arms it just around its own raise, so nothing else lands here.
struct seen_exception {
  bool armed;
  int calls;
  DWORD code;
  DWORD flags;
  DWORD parameter_count;
};
seen_exception seen{};

LONG CALLBACK record_and_continue(EXCEPTION_POINTERS* info) {
  if (!seen.armed) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  ++seen.calls;
  seen.code = rec->ExceptionCode;
  seen.flags = rec->ExceptionFlags;
  seen.parameter_count = rec->NumberParameters;
  return EXCEPTION_CONTINUE_EXECUTION;
}

LONG CALLBACK search_on(EXCEPTION_POINTERS*) { return EXCEPTION_CONTINUE_SEARCH; }

TEST(RaiseException, ContinuingVectoredHandlerSeesTheCodeAndTheCallReturns) {
  void* handle = AddVectoredExceptionHandler(1, &record_and_continue);
  ASSERT_NE(handle, nullptr);
  for (const auto& c : raise_cases) {
    SCOPED_TRACE(c.why);
    seen = {true, 0, 0, ~DWORD{0}, ~DWORD{0}};
    mcn::platform::raise_exception(c.code);
    seen.armed = false;
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.code, c.code);
    EXPECT_EQ(seen.flags, 0u) << "raised continuable: no EXCEPTION_NONCONTINUABLE";
    EXPECT_EQ(seen.parameter_count, 0u);
  }
  RemoveVectoredExceptionHandler(handle);
}

// An exception that no handler continues ends the process with the code as its exit status.
// The child is a new process of this program; Wine may start its debugger there, which
// prints a report naming the code before the process ends.
TEST(RaiseExceptionDeathTest, UncontinuedRaiseEndsTheProcessWithTheCode) {
  struct unhandled_case {
    std::uint32_t code;
    bool search_handler;
    const char* why;
  };
  constexpr unhandled_case cases[] = {
      {mcn::platform::EXC_POWER_DOMAIN, false, "no handler at all"},
      {mcn::platform::EXC_FLT_OVERFLOW, true, "a vectored handler that searches on"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EXIT(
        {
          if (c.search_handler) AddVectoredExceptionHandler(1, &search_on);
          mcn::platform::raise_exception(c.code);
          std::exit(0);  // reached only if the raise returned
        },
        ::testing::ExitedWithCode(static_cast<int>(c.code)), "");
  }
}

}  // namespace
