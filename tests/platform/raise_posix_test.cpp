// SPDX-License-Identifier: MIT
// raise_exception where there is no kernel exception dispatch: the process-wide handler of
// the stand-in, and the end of a process that nobody continues.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/exception_handler.hpp"
#include "platform/raise.hpp"

namespace {

using mcn::platform::exception_disposition;
using mcn::platform::exception_handler;
using mcn::platform::set_exception_handler;

struct raise_case {
  std::uint32_t code;
  const char* why;
};
constexpr raise_case raise_cases[] = {
    {mcn::platform::EXC_POWER_DOMAIN, "the domain error of power"},
    {mcn::platform::EXC_FLT_DIVIDE_BY_ZERO, "floating-point divide by zero"},
    {mcn::platform::EXC_FLT_OVERFLOW, "floating-point overflow"},
    {mcn::platform::EXC_FLT_UNDERFLOW, "floating-point underflow"},
    {0x0123'4567, "digits 0-7 in the message"},
    {0x89AB'CDEF, "digits 8-F in the message"},
};

int handler_calls = 0;
std::uint32_t handler_code = 0;

exception_disposition record_and_continue(std::uint32_t code) noexcept {
  ++handler_calls;
  handler_code = code;
  return exception_disposition::continue_execution;
}

exception_disposition search_on(std::uint32_t code) noexcept {
  ++handler_calls;
  handler_code = code;
  return exception_disposition::continue_search;
}

// Each test starts with no handler installed and leaves none behind.
class RaiseException : public ::testing::Test {
 protected:
  void SetUp() override {
    set_exception_handler(nullptr);
    handler_calls = 0;
    handler_code = 0;
  }
  void TearDown() override { set_exception_handler(nullptr); }
};
using RaiseExceptionDeathTest = RaiseException;

TEST_F(RaiseException, ContinuingHandlerSeesTheCodeAndTheCallReturns) {
  set_exception_handler(&record_and_continue);
  int calls = 0;
  for (const auto& c : raise_cases) {
    SCOPED_TRACE(c.why);
    mcn::platform::raise_exception(c.code);
    EXPECT_EQ(handler_calls, ++calls) << "the handler runs once per raise";
    EXPECT_EQ(handler_code, c.code);
  }
}

TEST_F(RaiseException, InstallingReturnsTheHandlerItReplaces) {
  EXPECT_EQ(set_exception_handler(&record_and_continue), nullptr);
  EXPECT_EQ(set_exception_handler(&search_on), &record_and_continue);
  EXPECT_EQ(set_exception_handler(nullptr), &search_on);
  EXPECT_EQ(set_exception_handler(nullptr), nullptr);
}

// qemu-user reports a signal that ends the program it runs on its own line of stderr.
constexpr const char* EMULATOR_SIGNAL_NOTE = "qemu: uncaught target signal";

// The library's name, the code, its header name for the module's own codes, and the hint;
// nothing after it but, under emulation, the emulator's note of the abort.
std::string unhandled_message(std::uint32_t code) {
  const char* name = code == mcn::platform::EXC_POWER_DOMAIN ? " \\(MCN_EXC_POWER_DOMAIN\\)"
                     : code == mcn::platform::EXC_FLT_DIVIDE_BY_ZERO
                         ? " \\(MCN_EXC_FLT_DIVIDE_BY_ZERO\\)"
                     : code == mcn::platform::EXC_FLT_OVERFLOW  ? " \\(MCN_EXC_FLT_OVERFLOW\\)"
                     : code == mcn::platform::EXC_FLT_UNDERFLOW ? " \\(MCN_EXC_FLT_UNDERFLOW\\)"
                                                                : "";
  char text[256];
  std::snprintf(text, sizeof text,
                "^qodx4471: unhandled exception 0x%08X%s; install a handler with "
                "mcn_set_exception_handler to continue it\n(%s[^\n]*\n)?$",
                code, name, EMULATOR_SIGNAL_NOTE);
  return text;
}

TEST_F(RaiseExceptionDeathTest, NoHandlerEndsTheProcessNamingTheCode) {
  for (const auto& c : raise_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_DEATH(mcn::platform::raise_exception(c.code), unhandled_message(c.code));
  }
}

// A handler that searches on is asked, and then the raise is unhandled all the same.
TEST_F(RaiseExceptionDeathTest, SearchingHandlerEndsTheProcessNamingTheCode) {
  set_exception_handler(&search_on);
  EXPECT_DEATH(
      {
        mcn::platform::raise_exception(mcn::platform::EXC_FLT_OVERFLOW);
        std::exit(0);
      },
      unhandled_message(mcn::platform::EXC_FLT_OVERFLOW));
}

// After a continuing handler is removed, a raise is unhandled again.
TEST_F(RaiseExceptionDeathTest, RemovedHandlerNoLongerContinues) {
  set_exception_handler(&record_and_continue);
  mcn::platform::raise_exception(mcn::platform::EXC_FLT_UNDERFLOW);
  EXPECT_EQ(handler_calls, 1);
  set_exception_handler(nullptr);
  EXPECT_DEATH(mcn::platform::raise_exception(mcn::platform::EXC_FLT_UNDERFLOW),
               unhandled_message(mcn::platform::EXC_FLT_UNDERFLOW));
}

}  // namespace
