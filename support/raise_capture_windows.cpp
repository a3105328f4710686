#include <windows.h>
#include <xmmintrin.h>

#include <atomic>

#include "platform/raise.hpp"
#include "support/raise_capture.hpp"

namespace mcn::test {
namespace {

thread_local std::vector<raised_exception>* current = nullptr;
thread_local std::vector<std::uint32_t>* current_mxcsr = nullptr;

LONG CALLBACK record_and_continue(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD* rec = info->ExceptionRecord;
  const auto code = static_cast<std::uint32_t>(rec->ExceptionCode);
  if (!platform::is_module_exception(code)) return EXCEPTION_CONTINUE_SEARCH;
  if (current != nullptr)
    current->push_back({code, static_cast<std::uint32_t>(rec->ExceptionFlags),
                        static_cast<std::uint32_t>(rec->NumberParameters)});
  if (current_mxcsr != nullptr) current_mxcsr->push_back(_mm_getcsr());
  return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

raise_capture::raise_capture() {
  // Once, for the whole process: threads without a capture are continued, not recorded.
  static std::atomic<bool> installed{false};
  if (!installed.exchange(true)) AddVectoredExceptionHandler(1, &record_and_continue);
  current = &raised_;
  current_mxcsr = &mxcsr_;
}

raise_capture::~raise_capture() {
  current = nullptr;
  current_mxcsr = nullptr;
}

}  // namespace mcn::test
