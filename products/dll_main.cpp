// SPDX-License-Identifier: MIT
// The library entry point of the Windows module: the loader's notifications need nothing.
//
// The DLL links without the C runtime, so this is the image's entry point itself: no
// runtime start-up, no static constructors and no TLS callbacks run before or after it.
#include <cstdint>

extern "C" int __stdcall mcn_dll_entry(void* /*instance*/, std::uint32_t /*reason*/,
                                       void* /*reserved*/) noexcept {
  return 1;
}
