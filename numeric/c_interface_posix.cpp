// SPDX-License-Identifier: MIT
// mcn_set_exception_handler: the C face of the stand-in exception handler.
//
// The stand-in always calls the trampoline below, which hands the code to whatever C
// handler is installed at that moment; no C handler means the exception is not handled.
#include <atomic>

#include "platform/exception_handler.hpp"
#include "qodx4471_numeric.h"

namespace {

constinit std::atomic<mcn_exception_handler*> c_handler{nullptr};

mcn::platform::exception_disposition call_c_handler(std::uint32_t code) noexcept {
  mcn_exception_handler* const handler = c_handler.load(std::memory_order_acquire);
  if (handler != nullptr && handler(code) == MCN_CONTINUE_EXECUTION)
    return mcn::platform::exception_disposition::continue_execution;
  return mcn::platform::exception_disposition::continue_search;
}

}  // namespace

extern "C" mcn_exception_handler* mcn_set_exception_handler(
    mcn_exception_handler* handler) noexcept {
  mcn_exception_handler* const previous = c_handler.exchange(handler, std::memory_order_acq_rel);
  mcn::platform::set_exception_handler(call_c_handler);
  return previous;
}
