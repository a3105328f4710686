// SPDX-License-Identifier: MIT
// exp_guarded and scale_by_pow2: worked values, the limits and their neighbours, NaNs, and
// the overflow raise that a handler continues.
#include "numeric/exp_guarded.hpp"

#include <gtest/gtest.h>

#include <cfenv>
#include <cstdint>
#include <limits>
#include <vector>

#include "numeric/landmark_bits.hpp"
#include "platform/raise.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"

namespace mcn::numeric {
namespace {

using test::as_double;
using test::same_bits;

// Zero is a marker for "no raise", not a code to look for: the table test turns it into an empty
// expected list, so an unexpected raise fails the row as well.
constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t OVERFLOW = platform::EXC_FLT_OVERFLOW;

// Argument and result are held as bit patterns because the rows distinguish neighbouring doubles,
// NaN payloads and the sign of zero, which decimal literals would blur.
struct exp_case {
  std::uint64_t x;
  std::uint64_t want;
  std::uint32_t raised;  // the one code raised, or NONE
  const char* why;
};

// The rows pin the routine's exact bits, not the correctly rounded value, so 1.0 expects a result
// one ulp above e. Several rows straddle a limit. From ...39EF up to ...3A24, 53 steps later, the
// result is +infinity without a raise; at ...3A25 the bits are the same but the overflow is
// raised, so only the raised column tells the two sides apart. At the lower end, ...683C still
// gives a number just above 2^-1022, and the next double down gives +0 with no raise and no
// subnormal in between.
constexpr exp_case exp_cases[] = {
    {0x0000'0000'0000'0000, 0x3FF0'0000'0000'0000, NONE, "+0: below the tiny limit"},
    {0x8000'0000'0000'0000, 0x3FF0'0000'0000'0000, NONE, "-0: below the tiny limit"},
    {0x3BC7'9CA1'0C92'4223, 0x3FF0'0000'0000'0000, NONE, "1e-20"},
    {0xBBC7'9CA1'0C92'4223, 0x3FF0'0000'0000'0000, NONE, "-1e-20"},
    {0x3BDF'FFFF'AA96'DD5A, 0x3FF0'0000'0000'0000, NONE, "just below the tiny limit"},
    {0x3BDF'FFFF'AA96'DD5B, 0x3FF0'0000'0000'0000, NONE, "the tiny limit itself is computed"},
    {0x3FF0'0000'0000'0000, 0x4005'BF0A'8B14'576A, NONE, "1.0: one ulp above e"},
    {0xBFF0'0000'0000'0000, 0x3FD7'8B56'362C'EF38, NONE, "-1.0"},
    {0x3FE0'0000'0000'0000, 0x3FFA'6129'8E1E'069C, NONE, "0.5"},
    {0x4085'E000'0000'0000, 0x7F0D'945D'F4F8'EE2D, NONE, "700: single-constant reduction"},
    {0x4086'2E42'FEFA'39EE, 0x7FEF'FFFF'FFFF'FC00, NONE, "709.7827128933839: largest finite"},
    {0x4086'2E42'FEFA'39EF, POS_INF_BITS, NONE, "1024 lg2: +inf, no raise"},
    {0x4086'2E42'FEFA'3A24, POS_INF_BITS, NONE, "the overflow limit: +inf, no raise"},
    {0x4086'2E42'FEFA'3A25, POS_INF_BITS, OVERFLOW, "just above the limit"},
    {0x4086'2E42'FEFA'3A7C, POS_INF_BITS, OVERFLOW, "709.7827128934"},
    {0x41E6'5A0B'C000'0000, POS_INF_BITS, OVERFLOW, "3e9: k would not fit in 32 bits"},
    {MAX_FINITE_BITS, POS_INF_BITS, OVERFLOW, "largest finite"},
    {POS_INF_BITS, POS_INF_BITS, OVERFLOW, "+infinity"},
    {0xC086'232B'DD76'683C, 0x0010'0000'08A9'2C02, NONE, "the underflow limit: still normal"},
    {0xC086'232B'DD76'683D, 0x0000'0000'0000'0000, NONE, "just below the underflow limit"},
    {0xC086'232B'DD76'6894, 0x0000'0000'0000'0000, NONE, "-708.39641850001"},
    {NEG_INF_BITS, 0x0000'0000'0000'0000, NONE, "-infinity"},
    {QUIET_NAN_BITS, QUIET_NAN_BITS, NONE, "quiet NaN unchanged"},
    {SIGNALING_NAN_BITS, 0x7FF8'0000'0000'0001, NONE, "signalling NaN quieted"},
    {0xFFF0'0000'0000'0002, 0xFFF8'0000'0000'0002, NONE, "negative signalling NaN keeps sign"},
    {INDEFINITE_BITS, INDEFINITE_BITS, NONE, "default NaN of 0*inf"},
};

TEST(ExpGuarded, Table) {
  for (const auto& c : exp_cases) {
    SCOPED_TRACE(c.why);
    // A new capture for each row, made before the call, keeps one row's raises out of the next
    // row's list.
    test::raise_capture capture;
    // Comparing bits is needed here: with == a NaN would never match itself, and -0 would pass for
    // +0.
    EXPECT_TRUE(same_bits(exp_guarded(as_double(c.x)), c.want));
    // The whole list is compared, so a second raise of the right code fails just as a missing one
    // does.
    const std::vector<std::uint32_t> want_codes =
        c.raised == NONE ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{c.raised};
    EXPECT_EQ(capture.codes(), want_codes);
  }
}

// The handler sees a continuable exception without parameters (checked under Windows, where
// the kernel builds the record).
TEST(ExpGuarded, OverflowIsRaisedContinuableWithoutParameters) {
  test::raise_capture capture;
  // 1e10 lies far above the limit near 709.78. The lines after this call run only if the handler
  // continues the exception and exp_guarded returns.
  exp_guarded(1e10);
  // ASSERT rather than EXPECT, because the next line indexes element 0 and must not run on an
  // empty list.
  ASSERT_EQ(capture.raised().size(), 1u);
  EXPECT_EQ(capture.raised()[0], (test::raised_exception{OVERFLOW, 0, 0}));
}

struct scale_case {
  std::uint64_t x;
  std::int32_t n;
  std::uint64_t want;
  const char* why;
};

// The two extremes catch 32-bit wrap-around in the exponent sum: 1023 + 2147483647 no longer fits,
// and neither does -51 - 2147483648, where -51 is the exponent field that 2^-1074 would have if
// the field could go below 1.
constexpr std::int32_t N_MAX = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t N_MIN = std::numeric_limits<std::int32_t>::min();

// For a normal x the outcome follows from its exponent field plus n: 1.0 has field 1023, so n =
// 1023 gives 2046, the last finite field, and n = 1024 gives 2047, hence +infinity. A subnormal
// counts from its true exponent: 2^-1074 acts as field -51, so 2097 reaches 2046 and 2098
// overflows. Sums of 0 or less give +0, even for n = 0 with a subnormal x. Zeros, infinities and
// NaNs bypass this and keep their sign.
constexpr scale_case scale_cases[] = {
    {0x3FF0'0000'0000'0000, 1023, 0x7FE0'0000'0000'0000, "1 -> 2^1023, largest field"},
    {0x3FF0'0000'0000'0000, 1024, POS_INF_BITS, "field 2047 -> +inf"},
    {0xBFF8'0000'0000'0000, 2000, POS_INF_BITS, "-1.5: overflow drops the sign"},
    {0x3FF0'0000'0000'0000, -1022, 0x0010'0000'0000'0000, "field 1: smallest normal"},
    {0x3FF0'0000'0000'0000, -1023, 0x0000'0000'0000'0000, "field 0 -> +0.0"},
    {0x3FF0'0000'0000'0000, -1024, 0x0000'0000'0000'0000, "field below 0 -> +0.0"},
    {0xBFF0'0000'0000'0000, -1024, 0x0000'0000'0000'0000, "underflow drops the sign"},
    {0xC000'0000'0000'0000, 3, 0xC030'0000'0000'0000, "-2 -> -16"},
    {0x3FF8'0000'0000'0000, 0, 0x3FF8'0000'0000'0000, "n = 0 leaves x alone"},
    {MAX_FINITE_BITS, 1, POS_INF_BITS, "largest finite doubled"},
    {0x001F'FFFF'FFFF'FFFF, -1, 0x0000'0000'0000'0000, "smallest field halved -> +0.0"},
    {0x0000'0000'0000'0000, 5, 0x0000'0000'0000'0000, "+0 stays +0"},
    {0x0000'0000'0000'0000, N_MAX, 0x0000'0000'0000'0000, "+0 with the largest n"},
    {0x8000'0000'0000'0000, 5, 0x8000'0000'0000'0000, "-0 stays -0"},
    {0x8000'0000'0000'0000, N_MAX, 0x8000'0000'0000'0000, "-0 with the largest n"},
    {0x8000'0000'0000'0000, N_MIN, 0x8000'0000'0000'0000, "-0 with the smallest n"},
    {0x0000'0000'0000'0001, 1074, 0x3FF0'0000'0000'0000, "least subnormal scaled to 1"},
    {0x8000'0000'0000'0001, 1074, 0xBFF0'0000'0000'0000, "negative subnormal keeps its sign"},
    {0x0000'0000'0000'0001, 2097, 0x7FE0'0000'0000'0000, "least subnormal to 2^1023"},
    {0x0000'0000'0000'0001, 2098, POS_INF_BITS, "least subnormal overflows"},
    {0x0008'0000'0000'0000, 1, 0x0010'0000'0000'0000, "2^-1023 to the smallest normal"},
    {0x000F'FFFF'FFFF'FFFF, 1, 0x001F'FFFF'FFFF'FFFE, "largest subnormal: fraction exact"},
    {0x000F'FFFF'FFFF'FFFF, 0, 0x0000'0000'0000'0000, "subnormal result is flushed"},
    {0x0000'0000'0000'0001, 1, 0x0000'0000'0000'0000, "subnormal to subnormal is flushed"},
    {0x3FF0'0000'0000'0000, N_MAX, POS_INF_BITS, "n = INT32_MAX: no wrap-around"},
    {MAX_FINITE_BITS, N_MAX, POS_INF_BITS, "field + INT32_MAX: no wrap-around"},
    {0x3FF0'0000'0000'0000, N_MIN, 0x0000'0000'0000'0000, "n = INT32_MIN"},
    {0x0000'0000'0000'0001, N_MIN, 0x0000'0000'0000'0000, "subnormal with INT32_MIN"},
    {0x0000'0000'0000'0001, N_MAX, POS_INF_BITS, "subnormal with INT32_MAX"},
    {POS_INF_BITS, -1, POS_INF_BITS, "+inf scaled down stays +inf"},
    {NEG_INF_BITS, -1, NEG_INF_BITS, "-inf scaled down stays -inf"},
    {NEG_INF_BITS, 5, NEG_INF_BITS, "-inf scaled up keeps its sign"},
    {QUIET_NAN_BITS, 0, QUIET_NAN_BITS, "quiet NaN stays that NaN"},
    {SIGNALING_NAN_BITS, -3, 0x7FF8'0000'0000'0001, "signalling NaN comes back quieted"},
    {0xFFF4'0000'0000'0000, N_MIN, 0xFFFC'0000'0000'0000, "negative NaN keeps sign and payload"},
};

TEST(ScaleByPow2, Table) {
  for (const auto& c : scale_cases) {
    SCOPED_TRACE(c.why);
    // Bits again, since the table separates -0 from +0 and checks NaN payloads.
    EXPECT_TRUE(same_bits(scale_by_pow2(as_double(c.x), c.n), c.want));
  }
}

// The overflowing result is a computed product, so the processor's overflow flag is set.
TEST(ScaleByPow2, OverflowSetsTheOverflowFlag) {
  // Status flags are sticky, so one left by earlier arithmetic would satisfy the check below
  // without this call having set it.
  std::feclearexcept(FE_ALL_EXCEPT);
  EXPECT_TRUE(same_bits(scale_by_pow2(1.0, 1024), POS_INF_BITS));
  EXPECT_NE(std::fetestexcept(FE_OVERFLOW), 0);
  // The first call has just set the flag; without this second clear the check for a clear flag
  // would fail.
  std::feclearexcept(FE_ALL_EXCEPT);
  // One power lower is the largest that stays finite, which shows that the flag comes from
  // overflow itself and not from merely large results.
  EXPECT_TRUE(same_bits(scale_by_pow2(1.0, 1023), 0x7FE0'0000'0000'0000));
  EXPECT_EQ(std::fetestexcept(FE_OVERFLOW), 0);
}

}  // namespace
}  // namespace mcn::numeric
