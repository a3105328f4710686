// SPDX-License-Identifier: MIT
// host_matherr_thunk against a recording host: the paths it follows, the flag it sets, what
// reaches the entry and what comes back. Argument placement per ABI is in thunk_args_*.
#include "module/thunk.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "module/exports.hpp"
#include "tests/module/host_entry.hpp"

mcn::test::host_entry_capture host_capture{};

namespace {

using mcn::test::entry_address;
using mcn::test::ENTRY_FIRST;
using mcn::test::ENTRY_SECOND;
using mcn::test::fake_host;
using mcn::test::thunk_as;

constexpr std::uint64_t ENTRY_RESULT = 0x7E57'0000'C0DE'0001;  // what the entry answers by default
constexpr std::uint64_t STACK_ALIGNMENT = 16;
// What a call pushes: the return address on x86-64; AArch64 keeps it in x30.
constexpr std::uint64_t RETURN_ADDRESS_SIZE = MCN_CALL_PUSH_BYTES;

using record_call = std::uint64_t (*)(void* record);

class ThunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_capture = {};
    host_capture.result = ENTRY_RESULT;
    mcn_main(host.as_context(), 0);
  }
  // Later tests in the same process must not find a context that no longer exists.
  void TearDown() override { mcn_main(nullptr, 0); }

  std::uint64_t call_out() { return thunk_as<record_call>()(&record); }

  fake_host host{&host_entry_first};
  math_exception_record record{};
};

TEST_F(ThunkTest, RecordReachesTheEntryWithTheFixedValues) {
  EXPECT_EQ(call_out(), ENTRY_RESULT);
  EXPECT_EQ(host_capture.calls, 1u);
  EXPECT_EQ(host_capture.entry_id, ENTRY_FIRST);
  EXPECT_EQ(host_capture.int_regs[0], reinterpret_cast<std::uintptr_t>(&record));
  EXPECT_EQ(host_capture.r10, 1u);
  EXPECT_EQ(host_capture.r11, 2u);
}

// The hook's declared type returns int; wider callers see the entry's whole rax, and a
// double-returning caller its xmm0, since nothing of the thunk runs after the entry.
TEST_F(ThunkTest, EntryResultReachesTheCallerUnchanged) {
  struct result_case {
    std::uint64_t rax;
    std::uint64_t xmm0;
    const char* why;
  };
  constexpr result_case cases[] = {
      {0x0000'0000'0000'0000, 0x0000'0000'0000'0000, "zero: also the thunk's own no-host answer"},
      {0xFFFF'FFFF'FFFF'FFFF, 0x8000'0000'0000'0000, "all ones; -0.0"},
      {0x8000'0000'0000'0001, 0x7FF0'0000'0000'0001, "high and low bits; signalling NaN"},
      {0x0123'4567'89AB'CDEF, 0x0000'0000'0000'0001, "every nibble distinct; least subnormal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    host_capture.result = c.rax;
    host_capture.result_xmm0 = c.xmm0;
    EXPECT_EQ(call_out(), c.rax);
    EXPECT_EQ(host_matherr_thunk(&record), static_cast<int>(static_cast<std::uint32_t>(c.rax)));
    const double d = thunk_as<double (*)(void*)>()(&record);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(d), c.xmm0);
  }
}

// A caller in assembly notes the address its call returns to and its rsp at the call. An
// entry reached by a tail jump finds exactly that return address one push below that rsp;
// any frame or push of the thunk's own would move one or the other.
TEST_F(ThunkTest, EntryReturnsStraightToTheCaller) {
  const auto probe = reinterpret_cast<record_call>(&thunk_probe_call);
  EXPECT_EQ(probe(&record), ENTRY_RESULT);
  ASSERT_EQ(host_capture.calls, 1u);
  EXPECT_NE(host_capture.probe_return, 0u);
  EXPECT_EQ(host_capture.return_address, host_capture.probe_return);
  EXPECT_EQ(host_capture.stack_pointer, host_capture.probe_sp - RETURN_ADDRESS_SIZE);
  EXPECT_EQ(host_capture.int_regs[0], reinterpret_cast<std::uintptr_t>(&record));
  EXPECT_EQ(host_capture.r10, 1u);
  EXPECT_EQ(host_capture.r11, 2u);
}

// A compiled caller keeps rsp 16-byte aligned at its call; the entry must find the alignment
// of a direct call, which it loses if the thunk pushes or moves rsp.
TEST_F(ThunkTest, EntrySeesTheCallersStackAlignment) {
  call_out();
  ASSERT_EQ(host_capture.calls, 1u);
  EXPECT_EQ((host_capture.stack_pointer + RETURN_ADDRESS_SIZE) % STACK_ALIGNMENT, 0u);
}

TEST_F(ThunkTest, CalloutFlagBecomesOneAndItsNeighboursStay) {
  struct flag_case {
    unsigned char before;
    const char* why;
  };
  constexpr flag_case cases[] = {
      {0x00, "clear: the usual first call-out"},
      {0x01, "already set: stays 1"},
      {0xFF, "all bits: a store of 1, not an OR of bit 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    host.callout_flag() = c.before;
    auto want = host.flags;
    want[fake_host::CALLOUT_FLAG] = 1;
    call_out();
    EXPECT_EQ(host.flags, want);
    EXPECT_EQ(host_capture.flag_at_entry, 1u) << "the flag is set before the transfer";
  }
}

// The thunk follows both paths afresh at every call.
TEST_F(ThunkTest, ReplacedEntryIsReachedNextTime) {
  struct replace_case {
    void (*replace)(fake_host& h, std::array<void*, 4>& other_table);
    const char* why;
  };
  constexpr replace_case cases[] = {
      {[](fake_host& h, std::array<void*, 4>&) {
         h.entry_table[fake_host::TABLE_CALLOUT] = entry_address(&host_entry_second);
       },
       "new entry in the same table slot"},
      {[](fake_host& h, std::array<void*, 4>& other_table) {
         h.interface[fake_host::INTERFACE_TABLE] = other_table.data();
       },
       "the interface points at another table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fake_host fresh{&host_entry_first};
    std::array<void*, 4> other_table = fresh.entry_table;
    other_table[fake_host::TABLE_CALLOUT] = entry_address(&host_entry_second);
    mcn_main(fresh.as_context(), 0);
    host_capture.calls = 0;
    call_out();
    EXPECT_EQ(host_capture.entry_id, ENTRY_FIRST);
    c.replace(fresh, other_table);
    EXPECT_EQ(call_out(), ENTRY_RESULT);
    EXPECT_EQ(host_capture.entry_id, ENTRY_SECOND);
    EXPECT_EQ(host_capture.calls, 2u);
  }
}

TEST_F(ThunkTest, SecondHandshakeRedirectsTheNextCallout) {
  fake_host other{&host_entry_second};
  call_out();
  EXPECT_EQ(host_capture.entry_id, ENTRY_FIRST);
  EXPECT_EQ(host.callout_flag(), 1);
  host.callout_flag() = 0;

  mcn_main(other.as_context(), 0);
  EXPECT_EQ(other.callout_flag(), 0) << "the handshake itself writes nothing";
  EXPECT_EQ(call_out(), ENTRY_RESULT);
  EXPECT_EQ(host_capture.entry_id, ENTRY_SECOND);
  EXPECT_EQ(other.callout_flag(), 1);
  EXPECT_EQ(host.callout_flag(), 0) << "the old context is no longer used";
}

// With no handshake or a null address on either path there is nothing to call: the thunk
// returns 0 and neither writes host memory (the flag included) nor enters the host.
TEST_F(ThunkTest, NullOnEitherPathReturnsZeroAndTouchesNothing) {
  struct null_case {
    void (*break_path)(fake_host&);
    const char* why;
  };
  constexpr null_case cases[] = {
      {[](fake_host&) { mcn_main(nullptr, 0); }, "no handshake: host_context is null"},
      {[](fake_host& h) { h.context[fake_host::CONTEXT_INTERFACE] = nullptr; },
       "null host_interface"},
      {[](fake_host& h) { h.interface[fake_host::INTERFACE_TABLE] = nullptr; }, "null entry table"},
      {[](fake_host& h) { h.entry_table[fake_host::TABLE_CALLOUT] = nullptr; },
       "null call-out entry"},
      {[](fake_host& h) { h.context[fake_host::CONTEXT_FLAGS] = nullptr; }, "null host_flags"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fake_host broken{&host_entry_first};
    mcn_main(broken.as_context(), 0);
    c.break_path(broken);

    std::array<unsigned char, sizeof(fake_host)> before{};
    std::memcpy(before.data(), &broken, sizeof broken);
    host_capture.calls = 0;
    EXPECT_EQ(call_out(), 0u);
    EXPECT_EQ(host_capture.calls, 0u) << "the host was entered";
    EXPECT_EQ(std::memcmp(before.data(), &broken, sizeof broken), 0) << "host memory was written";
  }
}

}  // namespace
