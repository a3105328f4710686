// SPDX-License-Identifier: MIT
// Every Microsoft x64 argument place reaches the host entry untouched through the thunk:
// rcx, rdx, r8, r9, xmm0-xmm3 and stack arguments beyond the shadow space, with r10 = 1 and
// r11 = 2.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>

#include "module/exports.hpp"
#include "numeric/landmark_bits.hpp"
#include "tests/module/host_entry.hpp"

namespace {

using mcn::numeric::MAX_FINITE_BITS;
using mcn::numeric::NEG_INF_BITS;
using mcn::numeric::POS_INF_BITS;
using mcn::numeric::QUIET_NAN_BITS;
using mcn::numeric::SIGNALING_NAN_BITS;

using mcn::test::ENTRY_FIRST;
using mcn::test::fake_host;
using mcn::test::thunk_as;

using u64 = std::uint64_t;

// Arguments take places by position: the first four go to rcx/xmm0, rdx/xmm1, r8/xmm2 and
// r9/xmm3 by type, the rest to the stack in order from rsp+40 (past the return address and
// the caller's 32-byte shadow space). One call fills the integer registers, the other the
// vector registers; both pass six stack arguments of mixed types.
using integer_call = u64 (*)(u64 a0, u64 a1, u64 a2, u64 a3, u64 s0, double s1, u64 s2, double s3,
                             u64 s4, double s5);
using vector_call = u64 (*)(double a0, double a1, double a2, double a3, double s0, u64 s1,
                            double s2, u64 s3, double s4, u64 s5);

struct argument_set {
  std::array<u64, 4> registers;  // integers for integer_call, double patterns for vector_call
  std::array<u64, 6> stack;      // s0-s5 in order
  const char* why;
};

constexpr argument_set integer_sets[] = {
    {{0x0123'4567'89AB'CDEF, 0xFFFF'FFFF'FFFF'FFFF, 0x8000'0000'0000'0000, 0x0000'0000'0000'0001},
     {0xFEDC'BA98'7654'3210, 0x7FF4'0000'0000'0000, 0x1111'2222'3333'4444, 0x800F'FFFF'FFFF'FFFF,
      0x5555'AAAA'5555'AAAA, SIGNALING_NAN_BITS},
     "full-width integers; a signalling NaN on the stack"},
    {{0xFEDC'BA98'7654'3210, 0x0000'0000'0000'0000, 0x7FFF'FFFF'FFFF'FFFF, 0xFFFF'FFFF'0000'0000},
     {0x0123'4567'89AB'CDEF, 0x8000'0000'0000'0000, 0xAAAA'5555'AAAA'5555, 0x0000'0000'0000'0001,
      0x4444'3333'2222'1111, 0xFFF8'0000'0000'BEEF},
     "other values, so no stale capture can pass"},
};

constexpr argument_set vector_sets[] = {
    {{SIGNALING_NAN_BITS,      // signalling NaN: any conversion on the way would quiet it
      0x8000'0000'0000'0000,   // -0.0
      0x0000'0000'0000'0001,   // least subnormal
      0xFFF8'0000'0000'BEEF},  // negative quiet NaN with a payload
     {POS_INF_BITS, 0x0123'4567'89AB'CDEF, MAX_FINITE_BITS, 0xFFFF'FFFF'FFFF'FFFF,
      0x3FF0'0000'0000'0000, 0x8000'0000'0000'0000},
     "special values in xmm0-xmm3 and on the stack"},
    {{NEG_INF_BITS, QUIET_NAN_BITS, 0x0010'0000'0000'0000, 0xBFF0'0000'0000'0000},
     {0x8000'0000'0000'0001, 0xFEDC'BA98'7654'3210, 0xFFF0'0000'0000'0001, 0x0000'0000'0000'0000,
      0x000F'FFFF'FFFF'FFFF, 0x7FFF'FFFF'FFFF'FFFF},
     "other values, so no stale capture can pass"},
};

double as_double(u64 b) { return std::bit_cast<double>(b); }

class ThunkArguments : public ::testing::Test {
 protected:
  void SetUp() override { mcn_main(host.as_context(), 0); }
  void TearDown() override { mcn_main(nullptr, 0); }

  void expect_common(const argument_set& a, u64 got) {
    EXPECT_EQ(got, host_capture.result);
    ASSERT_EQ(host_capture.calls, 1u);
    EXPECT_EQ(host_capture.entry_id, ENTRY_FIRST);
    EXPECT_EQ(host_capture.stack_args, a.stack) << "stack arguments from rsp+40";
    EXPECT_EQ(host_capture.r10, 1u);
    EXPECT_EQ(host_capture.r11, 2u);
    EXPECT_EQ(host.callout_flag(), 1);
  }

  fake_host host{&host_entry_first};
};

TEST_F(ThunkArguments, IntegerRegistersAndStackArriveUntouched) {
  const auto call = thunk_as<integer_call>();
  for (const auto& a : integer_sets) {
    SCOPED_TRACE(a.why);
    host_capture = {};
    host_capture.result = a.registers[0] ^ a.stack[0];
    const auto& r = a.registers;
    const auto& s = a.stack;
    const u64 got = call(r[0], r[1], r[2], r[3], s[0], as_double(s[1]), s[2], as_double(s[3]), s[4],
                         as_double(s[5]));
    expect_common(a, got);
    for (std::size_t k = 0; k < r.size(); ++k)
      EXPECT_EQ(host_capture.int_regs[k], r[k]) << "rcx, rdx, r8, r9: slot " << k;
  }
}

TEST_F(ThunkArguments, VectorRegistersAndStackArriveUntouched) {
  const auto call = thunk_as<vector_call>();
  for (const auto& a : vector_sets) {
    SCOPED_TRACE(a.why);
    host_capture = {};
    host_capture.result = a.registers[0] ^ a.stack[0];
    const auto& r = a.registers;
    const auto& s = a.stack;
    const u64 got = call(as_double(r[0]), as_double(r[1]), as_double(r[2]), as_double(r[3]),
                         as_double(s[0]), s[1], as_double(s[2]), s[3], as_double(s[4]), s[5]);
    expect_common(a, got);
    for (std::size_t k = 0; k < r.size(); ++k)
      EXPECT_EQ(host_capture.xmm[k].lo, r[k]) << "xmm" << k;
  }
}

}  // namespace
