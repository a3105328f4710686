// SPDX-License-Identifier: MIT
#include <windows.h>

#include <atomic>

#include "numeric/fp_environment.hpp"
#include "platform/raise.hpp"
#include "support/raise_capture.hpp"

namespace mcn::test {
namespace {

thread_local std::vector<raised_exception>* current = nullptr;
thread_local std::vector<std::uint32_t>* current_control = nullptr;

LONG CALLBACK record_and_continue(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  const auto code = static_cast<std::uint32_t>(rec->ExceptionCode);
  if (!platform::is_module_exception(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (current != nullptr)
    current->push_back({code, static_cast<std::uint32_t>(rec->ExceptionFlags),
                        static_cast<std::uint32_t>(rec->NumberParameters)});
  if (current_control != nullptr) current_control->push_back(numeric::fpenv::read_control_bits());
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

raise_capture::raise_capture() {
  // Once, for the whole process: threads without a capture are continued, not recorded.
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) AddVectoredExceptionHandler(1, &record_and_continue);
  current = &raised_;
  current_control = &control_;
}

raise_capture::~raise_capture() {
  current = nullptr;
  current_control = nullptr;
}

}  // namespace mcn::test
