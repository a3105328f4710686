// SPDX-License-Identifier: MIT
// A 32-bit word of each thread's own, for state that one call keeps while it runs.
//
// MCN_THREAD_WORD(name) defines such a word, MCN_EXTERN_THREAD_WORD(name) declares it for
// other files. Where the compiler has native thread-local storage it is a thread_local word.
// mingw-w64 GCC has none: its thread_local is libgcc's emulation
// (__emutls_get_address), which brings winpthread and the C runtime's heap into whatever
// links it and which a program linked by another toolchain cannot resolve. There the word
// lives in a slot of the system's own thread-local storage (TlsAlloc in KERNEL32), taken
// when the first thread stores a value other than zero; until then every thread reads zero.
//
// If the system has no slot left, stores are dropped and reads give zero.
#pragma once

#include <cstdint>

#if defined(_WIN32)

#include <atomic>

extern "C" {
__declspec(dllimport) unsigned long __stdcall TlsAlloc(void);
__declspec(dllimport) int __stdcall TlsFree(unsigned long index);
__declspec(dllimport) void* __stdcall TlsGetValue(unsigned long index);
__declspec(dllimport) int __stdcall TlsSetValue(unsigned long index, void* value);
__declspec(dllimport) unsigned long __stdcall GetLastError(void);
__declspec(dllimport) void __stdcall SetLastError(unsigned long code);
}

namespace mcn::platform {

// Guards the slot: taken once, by whichever thread first needs it, and never changed after.
class thread_word {
 public:
  constexpr thread_word() noexcept = default;
  thread_word(const thread_word&) = delete;
  thread_word& operator=(const thread_word&) = delete;

  operator std::uint32_t() const noexcept {
    const std::uint32_t slot = slot_plus_one_.load(std::memory_order_acquire);
    if (slot == 0) return 0;
    // TlsGetValue clears the thread's last-error code on success; the caller's stays.
    const unsigned long last_error = GetLastError();
    void* const value = TlsGetValue(slot - 1);
    SetLastError(last_error);
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(value));
  }

  thread_word& operator=(std::uint32_t value) noexcept {
    std::uint32_t slot = slot_plus_one_.load(std::memory_order_acquire);
    if (slot == 0) {
      if (value == 0) return *this;  // what every thread reads already
      slot = take_slot();
      if (slot == 0) return *this;
    }
    TlsSetValue(slot - 1, reinterpret_cast<void*>(std::uintptr_t{value}));
    return *this;
  }

 private:
  static constexpr unsigned long NO_INDEX = 0xFFFF'FFFF;  // what TlsAlloc returns when none is left

  // The first thread to publish its slot wins; another that raced it returns its own.
  std::uint32_t take_slot() noexcept {
    const unsigned long index = TlsAlloc();
    if (index == NO_INDEX) return 0;
    std::uint32_t expected = 0;
    const auto mine = static_cast<std::uint32_t>(index + 1);
    if (slot_plus_one_.compare_exchange_strong(expected, mine, std::memory_order_acq_rel))
      return mine;
    TlsFree(index);
    return expected;
  }

  std::atomic<std::uint32_t> slot_plus_one_{0};
};

}  // namespace mcn::platform

#define MCN_THREAD_WORD(name) constinit ::mcn::platform::thread_word name
#define MCN_EXTERN_THREAD_WORD(name) extern constinit ::mcn::platform::thread_word name

#else

#define MCN_THREAD_WORD(name) constinit thread_local std::uint32_t name = 0
#define MCN_EXTERN_THREAD_WORD(name) extern constinit thread_local std::uint32_t name

#endif
