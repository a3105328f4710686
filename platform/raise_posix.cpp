// raise_exception where there is no kernel exception dispatch: one process-wide handler.
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/exception_handler.hpp"
#include "platform/raise.hpp"

namespace mcn::platform {
namespace {

constinit std::atomic<exception_handler> installed_handler{nullptr};

// Writes "mcn: unhandled exception 0xC0000091" to stderr without touching the heap or stdio.
void report_unhandled(std::uint32_t code) noexcept {
  char text[] = "mcn: unhandled exception 0x00000000\n";
  constexpr std::size_t first_digit = sizeof "mcn: unhandled exception 0x" - 1;
  constexpr char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < 8; ++i) text[first_digit + i] = digits[(code >> (28 - 4 * i)) & 0xF];
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, sizeof text - 1);
}

}  // namespace

exception_handler set_exception_handler(exception_handler handler) noexcept {
  return installed_handler.exchange(handler, std::memory_order_acq_rel);
}

void raise_exception(std::uint32_t code) noexcept {
  const exception_handler handler = installed_handler.load(std::memory_order_acquire);
  if (handler != nullptr && handler(code) == exception_disposition::continue_execution) return;
  report_unhandled(code);
  std::abort();
}

}  // namespace mcn::platform
