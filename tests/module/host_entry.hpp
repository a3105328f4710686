// SPDX-License-Identifier: MIT
// The recording host entry of the thunk tests, shared by the assembly entries and the C++ tests.
//
// The entries (host_entry.S, one body for both ABIs) store every argument register, r10, r11, the
// return address, the stack pointer and the first stack argument slots into `host_capture`,
// then return the configured results. The byte offsets are macros because the assembly uses
// them too; the static_asserts below tie them to the C++ layout.
#pragma once

#define MCN_CAP_INT_REGS 0x000       // 6 x 8: integer argument registers in ABI order
#define MCN_CAP_R10 0x030            // first fixed value
#define MCN_CAP_R11 0x038            // second fixed value
#define MCN_CAP_RETURN 0x040         // return address found at [rsp] on entry
#define MCN_CAP_SP 0x048             // rsp on entry
#define MCN_CAP_STACK_ARGS 0x050     // 6 x 8: the first stack argument slots
#define MCN_CAP_XMM 0x080            // 8 x 16: xmm0-xmm7, all 128 bits
#define MCN_CAP_CALLS 0x100          // number of entries so far
#define MCN_CAP_ENTRY_ID 0x108       // which entry was reached
#define MCN_CAP_FLAG_AT_ENTRY 0x110  // callout_flag as the entry found it
#define MCN_CAP_RESULT 0x118         // returned in rax
#define MCN_CAP_RESULT_XMM0 0x120    // returned in the low lane of xmm0
#define MCN_CAP_PROBE_RETURN 0x128   // set by thunk_probe_call: the address after its call
#define MCN_CAP_PROBE_SP 0x130       // set by thunk_probe_call: rsp just before its call
#define MCN_CAP_SIZE 0x138

// Values stored in entry_id by each entry.
#define MCN_ENTRY_FIRST 1
#define MCN_ENTRY_SECOND 2
#define MCN_ENTRY_WRONG 0xBAD  // sits in every slot the thunk must not use

// No flag could be read at entry: the context or its flag address was null.
#define MCN_FLAG_UNREADABLE 0xFFFF

#ifndef __ASSEMBLER__

#include <array>
#include <cstddef>
#include <cstdint>

#include "module/thunk.hpp"
#include "qodx4471.h"

namespace mcn::test {

inline constexpr std::size_t INT_REG_SLOTS = 6;
inline constexpr std::size_t STACK_ARG_SLOTS = 6;
inline constexpr std::size_t XMM_SLOTS = 8;

struct xmm_value {
  std::uint64_t lo;  // the low lane: a double argument
  std::uint64_t hi;
};

struct host_entry_capture {
  std::array<std::uint64_t, INT_REG_SLOTS> int_regs;
  std::uint64_t r10;
  std::uint64_t r11;
  std::uint64_t return_address;
  std::uint64_t stack_pointer;
  std::array<std::uint64_t, STACK_ARG_SLOTS> stack_args;
  std::array<xmm_value, XMM_SLOTS> xmm;
  std::uint64_t calls;
  std::uint64_t entry_id;
  std::uint64_t flag_at_entry;
  std::uint64_t result;
  std::uint64_t result_xmm0;
  std::uint64_t probe_return;
  std::uint64_t probe_sp;
};

static_assert(offsetof(host_entry_capture, int_regs) == MCN_CAP_INT_REGS);
static_assert(offsetof(host_entry_capture, r10) == MCN_CAP_R10);
static_assert(offsetof(host_entry_capture, r11) == MCN_CAP_R11);
static_assert(offsetof(host_entry_capture, return_address) == MCN_CAP_RETURN);
static_assert(offsetof(host_entry_capture, stack_pointer) == MCN_CAP_SP);
static_assert(offsetof(host_entry_capture, stack_args) == MCN_CAP_STACK_ARGS);
static_assert(offsetof(host_entry_capture, xmm) == MCN_CAP_XMM);
static_assert(offsetof(host_entry_capture, calls) == MCN_CAP_CALLS);
static_assert(offsetof(host_entry_capture, entry_id) == MCN_CAP_ENTRY_ID);
static_assert(offsetof(host_entry_capture, flag_at_entry) == MCN_CAP_FLAG_AT_ENTRY);
static_assert(offsetof(host_entry_capture, result) == MCN_CAP_RESULT);
static_assert(offsetof(host_entry_capture, result_xmm0) == MCN_CAP_RESULT_XMM0);
static_assert(offsetof(host_entry_capture, probe_return) == MCN_CAP_PROBE_RETURN);
static_assert(offsetof(host_entry_capture, probe_sp) == MCN_CAP_PROBE_SP);
static_assert(sizeof(host_entry_capture) == MCN_CAP_SIZE);

inline constexpr std::uint64_t ENTRY_FIRST = MCN_ENTRY_FIRST;
inline constexpr std::uint64_t ENTRY_SECOND = MCN_ENTRY_SECOND;
inline constexpr std::uint64_t ENTRY_WRONG = MCN_ENTRY_WRONG;
inline constexpr std::uint64_t FLAG_UNREADABLE = MCN_FLAG_UNREADABLE;

}  // namespace mcn::test

extern "C" {
extern mcn::test::host_entry_capture host_capture;

// Three host entries with one recording body; each stores its own id. Their signatures are
// whatever the caller uses: the tests call them only through the thunk.
void host_entry_first();
void host_entry_second();
void host_entry_wrong();

// Calls host_matherr_thunk with the registers it received, after noting in host_capture the
// address its call returns to and rsp just before the call. Returns what the thunk returns.
void thunk_probe_call();
}

namespace mcn::test {

// host_matherr_thunk seen through a call type of the test's choosing. The barrier keeps the
// compiler from reasoning about the callee, so the call is made exactly as the type says.
template <class Fn>
Fn thunk_as() {
  void* target = reinterpret_cast<void*>(&host_matherr_thunk);
  asm volatile("" : "+r"(target));
  return reinterpret_cast<Fn>(target);
}

// The address of an entry as a host stores it in its table.
inline void* entry_address(void (*entry)()) { return reinterpret_cast<void*>(entry); }

// A host context with its interface, entry tables and flags, laid out as the host side of
// the call-out sees it: context+0x000 -> interface, context+0x008 -> flags,
// interface+0x008 -> entry table, entry table+0x010 -> the call-out entry, callout_flag at
// flags+1. Every slot next to one the thunk must follow leads to host_entry_wrong, so a
// wrong offset shows up as a wrong entry id rather than a crash.
struct fake_host {
  static constexpr std::size_t CONTEXT_INTERFACE = 0;  // context+0x000
  static constexpr std::size_t CONTEXT_FLAGS = 1;      // context+0x008
  static constexpr std::size_t INTERFACE_TABLE = 1;    // interface+0x008
  static constexpr std::size_t TABLE_CALLOUT = 2;      // entry table+0x010
  static constexpr std::size_t CALLOUT_FLAG = 1;       // byte 1 of the flags

  std::array<void*, 4> entry_table;
  std::array<void*, 4> wrong_table;
  std::array<void*, 3> interface;
  std::array<unsigned char, 8> flags;
  std::array<void*, 3> context;

  explicit fake_host(void (*entry)()) {
    wrong_table.fill(entry_address(&host_entry_wrong));
    entry_table = wrong_table;
    entry_table[TABLE_CALLOUT] = entry_address(entry);
    interface.fill(wrong_table.data());
    interface[INTERFACE_TABLE] = entry_table.data();
    // Distinct neighbours around callout_flag, which starts at 0.
    flags = {0x5A, 0x00, 0xA5, 0x3C, 0xC3, 0x0F, 0xF0, 0x99};
    context.fill(wrong_table.data());
    context[CONTEXT_INTERFACE] = interface.data();
    context[CONTEXT_FLAGS] = flags.data();
  }
  fake_host(const fake_host&) = delete;
  fake_host& operator=(const fake_host&) = delete;

  unsigned char& callout_flag() { return flags[CALLOUT_FLAG]; }
  // The context as mcn_main takes it; its slots stay plain words, so that the thunk's
  // offsets are checked against the ones written here rather than against the header.
  mcn_host_context* as_context() { return reinterpret_cast<mcn_host_context*>(context.data()); }
};

}  // namespace mcn::test

#endif  // __ASSEMBLER__
