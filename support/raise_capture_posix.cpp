// SPDX-License-Identifier: MIT
#include "numeric/fp_environment.hpp"
#include "platform/exception_handler.hpp"
#include "support/raise_capture.hpp"

namespace mcn::test {
namespace {

thread_local std::vector<raised_exception>* current = nullptr;
thread_local std::vector<std::uint32_t>* current_control = nullptr;

platform::exception_disposition record_and_continue(std::uint32_t code) noexcept {
  if (current != nullptr) current->push_back({code, 0, 0});
  if (current_control != nullptr) current_control->push_back(numeric::fpenv::read_control_bits());
  return platform::exception_disposition::continue_execution;
}

}  // namespace

raise_capture::raise_capture() {
  // For the whole process: threads without a capture are continued, not recorded.
  platform::set_exception_handler(&record_and_continue);
  current = &raised_;
  current_control = &control_;
}

raise_capture::~raise_capture() {
  current = nullptr;
  current_control = nullptr;
}

}  // namespace mcn::test
