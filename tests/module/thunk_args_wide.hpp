// SPDX-License-Identifier: MIT
// The wide call whose every argument place must reach the host entry untouched through the
// thunk, for the ABIs that fill integer and vector registers each in order of appearance
// (System V x86-64, AAPCS64). Each ABI's test file includes this once and defines
// expect_every_place with the registers and stack places its convention gives.
#pragma once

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

// Integers and doubles alternate, so that each ABI's file says where every one of them
// lands (expect_every_place). s0-s5 come after the registers each ABI fills.
using wide_call = u64 (*)(u64 i0, double d0, u64 i1, double d1, u64 i2, double d2, u64 i3,
                          double d3, u64 i4, double d4, u64 i5, double d5, double d6, double d7,
                          u64 s0, double s1, u64 s2, double s3, u64 s4, double s5);

struct argument_set {
  std::array<u64, 6> ints;
  std::array<u64, 8> doubles;  // bit patterns
  std::array<u64, 6> stack;    // s0-s5 in order; odd ones are double patterns
  const char* why;
};

constexpr argument_set argument_sets[] = {
    {{0x0123'4567'89AB'CDEF, 0xFFFF'FFFF'FFFF'FFFF, 0x8000'0000'0000'0000, 0x0000'0000'0000'0001,
      0xDEAD'BEEF'0000'0000, 0x0000'0000'FFFF'FFFF},
     {SIGNALING_NAN_BITS,      // signalling NaN: any conversion on the way would quiet it
      0x8000'0000'0000'0000,   // -0.0
      0x0000'0000'0000'0001,   // least subnormal
      POS_INF_BITS,            // +infinity
      0xFFF8'0000'0000'BEEF,   // negative quiet NaN with a payload
      MAX_FINITE_BITS,         // largest finite
      0x3FF0'0000'0000'0000,   // 1.0
      0xC000'0000'0000'0001},  // just below -2.0
     {0xFEDC'BA98'7654'3210, 0x7FF4'0000'0000'0000, 0x1111'2222'3333'4444, 0x800F'FFFF'FFFF'FFFF,
      0x5555'AAAA'5555'AAAA, 0x0010'0000'0000'0000},
     "special values in every place"},
    {{0xFEDC'BA98'7654'3210, 0x0000'0000'0000'0000, 0x7FFF'FFFF'FFFF'FFFF, 0xFFFF'FFFF'FFFF'FFFE,
      0x0000'0000'DEAD'BEEF, 0xFFFF'FFFF'0000'0000},
     {0x8000'0000'0000'0001, 0x0000'0000'0000'0000, NEG_INF_BITS, QUIET_NAN_BITS,
      0x4000'0000'0000'0000, 0xBFF0'0000'0000'0000, 0x0010'0000'0000'0000, 0x3CA0'0000'0000'0000},
     {0x0123'4567'89AB'CDEF, 0xFFF0'0000'0000'0001, 0xAAAA'5555'AAAA'5555, 0x000F'FFFF'FFFF'FFFF,
      0x4444'3333'2222'1111, 0x8010'0000'0000'0000},
     "the same places with other values, so no stale capture can pass"},
};

// The places this ABI gives the set's arguments, checked against the host's capture.
void expect_every_place(const argument_set& a);

double as_double(u64 b) { return std::bit_cast<double>(b); }

TEST(ThunkArguments, EveryPlaceArrivesUntouched) {
  fake_host host{&host_entry_first};
  mcn_main(host.as_context(), 0);
  const auto call = thunk_as<wide_call>();
  for (const auto& a : argument_sets) {
    SCOPED_TRACE(a.why);
    host_capture = {};
    host_capture.result = a.ints[0] ^ a.stack[0];
    const auto& i = a.ints;
    const auto& d = a.doubles;
    const auto& s = a.stack;
    const u64 got =
        call(i[0], as_double(d[0]), i[1], as_double(d[1]), i[2], as_double(d[2]), i[3],
             as_double(d[3]), i[4], as_double(d[4]), i[5], as_double(d[5]), as_double(d[6]),
             as_double(d[7]), s[0], as_double(s[1]), s[2], as_double(s[3]), s[4], as_double(s[5]));
    EXPECT_EQ(got, host_capture.result);
    ASSERT_EQ(host_capture.calls, 1u);
    EXPECT_EQ(host_capture.entry_id, ENTRY_FIRST);
    expect_every_place(a);
    EXPECT_EQ(host.callout_flag(), 1);
  }
  mcn_main(nullptr, 0);
}

}  // namespace
