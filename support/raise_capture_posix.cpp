#include <xmmintrin.h>

#include "platform/exception_handler.hpp"
#include "support/raise_capture.hpp"

namespace mcn::test {
namespace {

thread_local std::vector<raised_exception>* current = nullptr;
thread_local std::vector<std::uint32_t>* current_mxcsr = nullptr;

platform::exception_disposition record_and_continue(std::uint32_t code) noexcept {
  if (current != nullptr) current->push_back({code, 0, 0});
  if (current_mxcsr != nullptr) current_mxcsr->push_back(_mm_getcsr());
  return platform::exception_disposition::continue_execution;
}

}  // namespace

raise_capture::raise_capture() {
  // For the whole process: threads without a capture are continued, not recorded.
  platform::set_exception_handler(&record_and_continue);
  current = &raised_;
  current_mxcsr = &mxcsr_;
}

raise_capture::~raise_capture() {
  current = nullptr;
  current_mxcsr = nullptr;
}

}  // namespace mcn::test
