// SPDX-License-Identifier: MIT
// The stand-in for vectored exception handling on systems without it.
//
// A host installs one process-wide handler. raise_exception hands it the code; the handler
// answers continue_execution (raise_exception returns) or continue_search. With no handler,
// or one that searches on, the process ends with a message naming the code, as an
// unhandled exception ends a Windows process.
#pragma once

#include <cstdint>

namespace mcn::platform {

enum class exception_disposition : int { continue_execution, continue_search };
using exception_handler = exception_disposition (*)(std::uint32_t code) noexcept;

// Installs `handler` (nullptr removes it) and returns the one it replaces. Safe to call
// from any thread; a raise on another thread sees either the old or the new handler.
exception_handler set_exception_handler(exception_handler handler) noexcept;

}  // namespace mcn::platform
