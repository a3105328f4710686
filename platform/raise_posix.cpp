// SPDX-License-Identifier: MIT
// raise_exception where there is no kernel exception dispatch: one process-wide handler.
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/exception_handler.hpp"
#include "platform/raise.hpp"

namespace mcn::platform {
namespace {

constinit std::atomic<exception_handler> installed_handler{nullptr};

// The module's exception codes by the names the public header gives them.
struct code_name {
  std::uint32_t code;
  const char* name;
};
#define MCN_CODE_NAME(code) \
  { code, #code }
constexpr code_name code_names[] = {
    MCN_CODE_NAME(MCN_EXC_POWER_DOMAIN),
    MCN_CODE_NAME(MCN_EXC_FLT_DIVIDE_BY_ZERO),
    MCN_CODE_NAME(MCN_EXC_FLT_OVERFLOW),
    MCN_CODE_NAME(MCN_EXC_FLT_UNDERFLOW),
};
#undef MCN_CODE_NAME

void put(char*& at, const char* end, const char* s) noexcept {
  while (*s != '\0' && at < end) *at++ = *s++;
}

// Writes "qodx4471: unhandled exception 0xC0000091 (MCN_EXC_FLT_OVERFLOW); ..." to stderr
// without touching the heap or stdio: the library's name, since the message may end any
// host program, the code, its name when it is one of ours, and where a handler goes.
void report_unhandled(std::uint32_t code) noexcept {
  char text[256];
  char* at = text;
  const char* const end = text + sizeof text;
  put(at, end, "qodx4471: unhandled exception 0x");
  constexpr char digits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0 && at < end; shift -= 4) *at++ = digits[(code >> shift) & 0xF];
  for (const code_name& c : code_names)
    if (c.code == code) {
      put(at, end, " (");
      put(at, end, c.name);
      put(at, end, ")");
    }
  put(at, end, "; install a handler with mcn_set_exception_handler to continue it\n");
  [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, static_cast<std::size_t>(at - text));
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
