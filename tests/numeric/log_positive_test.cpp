// SPDX-License-Identifier: MIT
// Bit patterns of log_positive and its variants: the same rows pass natively and under Wine, so
// both builds and every variant give the correctly rounded results (from MPFR) to the last bit.
#include "numeric/log_positive.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "numeric/landmark_bits.hpp"
#include "support/bits.hpp"
#include "tests/numeric/hard_cases.hpp"
#include "tests/numeric/log_variants.hpp"

namespace {

using mcn::numeric::POS_INF_BITS;
using mcn::numeric::QUIET_NAN_BITS;
using mcn::numeric::SIGNALING_NAN_BITS;

using mcn::test::as_double;
using mcn::test::same_bits;

// Every variant this processor can run gives the same, correctly rounded, bits.
const std::vector<mcn::test::log_variant> variants = mcn::test::log_variants();

struct log_case {
  std::uint64_t x;
  std::uint64_t log_x;
  const char* why;
};

// Correctly rounded results at the ends of the range and at the reduction's seams.
constexpr log_case edge_cases[] = {
    {0x0000000000000001, 0xC0874385446D71C3, "least subnormal: the most negative result"},
    {0x000FFFFFFFFFFFFF, 0xC086232BDD7ABCD2, "largest subnormal"},
    {0x0008000000000000, 0xC08628B76E3A7B61, "subnormal 2^-1023"},
    {0x0010000000000000, 0xC086232BDD7ABCD2, "least normal"},
    {0x7FEFFFFFFFFFFFFF, 0x40862E42FEFA39EF, "largest finite: the largest result"},
    {0x3FF0000000000001, 0x3CAFFFFFFFFFFFFF, "1 + 2^-52"},
    {0x3FEFFFFFFFFFFFFF, 0xBCA0000000000000, "1 - 2^-53"},
    {0x3FF007FFFFFFFFFF, 0x3F5FF802A9AB0CE8, "top of the bucket of 1.0 (r = 1)"},
    {0x3FF0080000000000, 0x3F5FF802A9AB10E6, "bottom of the bucket above 1.0"},
    {0x3FEFF7FFFFFFFFFF, 0xBF50020055655A8A, "top of the bucket below 1.0"},
    {0x3FEFF80000000000, 0xBF50020055655889, "bottom of the bucket of 1.0"},
    {0x3FE6A7FFFFFFFFFF, 0xBFD61965CDB02C22,
     "just below the reduction offset: k = -1, last bucket"},
    {0x3FE6A80000000000, 0xBFD61965CDB02C1F, "the reduction offset: k = 0, first bucket"},
    {0x3FF6A7FFFFFFFFFF, 0x3FD64320304447BD, "last bucket with k = 0"},
    {0x3FF6A80000000000, 0x3FD64320304447C0, "first bucket with k = 1"},
    {0x4000000000000000, 0x3FE62E42FEFA39EF, "2: k*ln2 alone"},
    {0x3FE0000000000000, 0xBFE62E42FEFA39EF, "0.5"},
    {0x4005BF0A8B145769, 0x3FF0000000000000, "RN(e): the result rounds to 1"},
    {0x4024000000000000, 0x40026BB1BBB55516, "10"},
    {0x3FB999999999999A, 0xC0026BB1BBB55515, "0.1"},
    {0x7E37E43C8800759C, 0x4085963447F87FB5, "1e300"},
    {0x01A56E1FC2F8F359, 0xC085963447F87FB5, "1e-300"},
    {0x3FF8000000000000, 0x3FD9F323ECBF984C, "1.5: |z| near its bound"},
};

TEST(LogCore, EdgesAndSeams) {
  for (const auto& c : edge_cases) {
    SCOPED_TRACE(c.why);
    for (const auto& v : variants) EXPECT_TRUE(same_bits(v.log(as_double(c.x)), c.log_x)) << v.name;
  }
}

TEST(LogCore, HardToRound) {
  for (const auto& c : mcn::test::log_hard_cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.x);
    for (const auto& v : variants) EXPECT_TRUE(same_bits(v.log(as_double(c.x)), c.log_x)) << v.name;
  }
}

// Exactly zero at 1, of positive sign; +infinity stays; NaNs of either sign come back with
// their payload and the quiet bit set, signalling ones included.
constexpr log_case special_cases[] = {
    {0x3FF0'0000'0000'0000, 0x0000'0000'0000'0000, "1: +0"},
    {POS_INF_BITS, POS_INF_BITS, "+infinity"},
    {QUIET_NAN_BITS, QUIET_NAN_BITS, "quiet NaN"},
    {SIGNALING_NAN_BITS, 0x7FF8'0000'0000'0001, "signalling NaN: quieted"},
    {0xFFF0'0000'0000'0001, 0xFFF8'0000'0000'0001, "negative signalling NaN: quieted"},
    {0xFFFF'FFFF'FFFF'FFFF, 0xFFFF'FFFF'FFFF'FFFF, "negative quiet NaN, full payload"},
};

TEST(LogCore, SpecialValues) {
  for (const auto& c : special_cases) {
    SCOPED_TRACE(c.why);
    for (const auto& v : variants) EXPECT_TRUE(same_bits(v.log(as_double(c.x)), c.log_x)) << v.name;
  }
}

// The accurate evaluation's three parts do not overlap, which its final rounding relies on.
TEST(LogCore, AccuratePartsDoNotOverlap) {
  for (const auto& c : mcn::test::log_hard_cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.x);
    const auto t = mcn::numeric::detail::log_accurate(as_double(c.x));
    EXPECT_EQ(t.h + t.m, t.h);
    EXPECT_EQ(t.m + t.l, t.m);
  }
}

}  // namespace
