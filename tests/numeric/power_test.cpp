// SPDX-License-Identifier: MIT
// power: every path and its boundaries, the worked values, the NaN decisions, and the
// raises that a handler continues.
#include "numeric/power.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "numeric/landmark_bits.hpp"
#include "platform/raise.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"

namespace mcn::numeric {
namespace {

using test::as_double;
using test::same_bits;

// Marks a row that expects no raise. check turns it into an empty list, so the 0 itself is not
// compared with a raised code.
constexpr std::uint32_t NONE = 0;
constexpr std::uint32_t DOMAIN = platform::EXC_POWER_DOMAIN;
constexpr std::uint32_t OVERFLOW = platform::EXC_FLT_OVERFLOW;

// Arguments and results are kept as integer bit patterns and become doubles only at the call. A
// signed zero, a NaN payload or a signalling NaN therefore reaches the comparison exactly as
// written here.
constexpr std::uint64_t NEG_ONE = 0xBFF0'0000'0000'0000;
constexpr std::uint64_t TWO = 0x4000'0000'0000'0000;
constexpr std::uint64_t NEG_TWO = 0xC000'0000'0000'0000;
constexpr std::uint64_t HALF = 0x3FE0'0000'0000'0000;
constexpr std::uint64_t NEG_HALF = 0xBFE0'0000'0000'0000;
constexpr std::uint64_t TEN = 0x4024'0000'0000'0000;
// A signalling NaN that has been through arithmetic: the quiet bit, the top bit of the fraction
// (0x0008'0000'0000'0000), is set and the payload 1 is kept.
constexpr std::uint64_t SNAN_QUIETED = 0x7FF8'0000'0000'0001;
constexpr std::uint64_t NEG_SNAN = 0xFFF0'0000'0000'0002;
// NEG_SNAN with the quiet bit set: 0xFFF0...0002 becomes 0xFFF8...0002, with sign and payload
// unchanged.
constexpr std::uint64_t NEG_SNAN_QUIETED = 0xFFF8'0000'0000'0002;
// Already quiet, so it must come back bit for bit. The payload 0x1234 tells it apart from a NaN
// made inside the calculation.
constexpr std::uint64_t NEG_QNAN_PAYLOAD = 0xFFF8'0000'0000'1234;
// The greatest whole y that still takes the whole-number path, which covers |y| up to and
// including 2147483647.
constexpr std::uint64_t INT_LIMIT = 0x41DF'FFFF'FFC0'0000;         // 2147483647.0
constexpr std::uint64_t NEG_INT_LIMIT = 0xC1DF'FFFF'FFC0'0000;     // -2147483647.0
// This value would fit a signed 32-bit integer, but the limit is on |y|, so it belongs to the
// large path. Base -2 shows the difference: an even whole power would underflow to +0, while the
// row expects a domain error.
constexpr std::uint64_t NEG_TWO31 = 0xC1E0'0000'0000'0000;         // -2147483648.0
// Within the limit but not whole, so it takes the general path. JUST_ABOVE_LIMIT, one larger,
// takes the large path instead.
constexpr std::uint64_t JUST_BELOW_LIMIT = 0x41DF'FFFF'FFA0'0000;  // 2147483646.5
constexpr std::uint64_t JUST_ABOVE_LIMIT = 0x41DF'FFFF'FFE0'0000;  // 2147483647.5
constexpr std::uint64_t THREE_E9 = 0x41E6'5A0B'C000'0000;
constexpr std::uint64_t NEG_THREE_E9 = 0xC1E6'5A0B'C000'0000;
constexpr std::uint64_t ONE_E10 = 0x4202'A05F'2000'0000;
// Neither whole nor 0.5, so it gets past both the repeated squaring and the square root and
// reaches the rest of the general path.
constexpr std::uint64_t TWO_AND_HALF = 0x4004'0000'0000'0000;
constexpr std::uint64_t NEG_TWO_AND_HALF = 0xC004'0000'0000'0000;

// One call and its full expectation. The result is compared by bits, so +0 and -0 differ, and so
// do two NaNs with different payloads.
struct power_case {
  std::uint64_t x;
  std::uint64_t y;
  // Rows with a raise expect the largest finite double for a domain error and for an overflow
  // alike. The value alone cannot tell the two apart; the raised field does.
  std::uint64_t want;
  std::uint32_t raised;  // the one code raised, or NONE
  const char* why;
};

// No row here raises. The zero base is settled before y is looked at as a NaN or an infinity, so
// several results differ from std::pow, which gives infinity for 0^-1 and NaN for 0^NaN. A
// negative whole y takes the reciprocal of x first and then squares: 2^-1074 becomes 0.5^1074, the
// least subnormal, whereas 1 / 2^1074 would be 1 / infinity = 0. For the same reason 10^-2 squares
// the rounded 0.1 and ends one unit in the last place above the double nearest 0.01.
constexpr power_case zero_and_whole_cases[] = {
    // Zero base: 1 or +0, never infinity, never -0.
    {POS_ZERO_BITS, POS_ZERO_BITS, ONE_BITS, NONE, "0^0"},
    {NEG_ZERO_BITS, POS_ZERO_BITS, ONE_BITS, NONE, "-0^0"},
    {POS_ZERO_BITS, NEG_ZERO_BITS, ONE_BITS, NONE, "0^-0"},
    {POS_ZERO_BITS, NEG_ONE, POS_ZERO_BITS, NONE, "0^-1 is +0, not infinity"},
    {NEG_ZERO_BITS, 0x4008'0000'0000'0000, POS_ZERO_BITS, NONE, "-0^3 is +0"},
    {NEG_ZERO_BITS, 0xC008'0000'0000'0000, POS_ZERO_BITS, NONE, "-0^-3 is +0"},
    {POS_ZERO_BITS, QUIET_NAN_BITS, POS_ZERO_BITS, NONE, "0^NaN"},
    {NEG_ZERO_BITS, SIGNALING_NAN_BITS, POS_ZERO_BITS, NONE, "-0^sNaN"},
    {POS_ZERO_BITS, NEG_INF_BITS, POS_ZERO_BITS, NONE, "0^-inf"},
    // y = ±0 gives 1 for every x.
    {QUIET_NAN_BITS, POS_ZERO_BITS, ONE_BITS, NONE, "NaN^0"},
    {SIGNALING_NAN_BITS, NEG_ZERO_BITS, ONE_BITS, NONE, "sNaN^-0"},
    {POS_INF_BITS, POS_ZERO_BITS, ONE_BITS, NONE, "inf^0"},
    {NEG_INF_BITS, NEG_ZERO_BITS, ONE_BITS, NONE, "-inf^-0"},
    {NEG_TWO, POS_ZERO_BITS, ONE_BITS, NONE, "negative base, y = 0: no domain error"},
    // Whole-number path: repeated squaring, no overflow test.
    {TWO, 0x4008'0000'0000'0000, 0x4020'0000'0000'0000, NONE, "2^3"},
    {NEG_TWO, 0x4008'0000'0000'0000, 0xC020'0000'0000'0000, NONE, "-2^3"},
    {NEG_INF_BITS, 0x4008'0000'0000'0000, NEG_INF_BITS, NONE, "-inf^3"},
    {NEG_INF_BITS, 0xC008'0000'0000'0000, NEG_ZERO_BITS, NONE, "-inf^-3"},
    {NEG_INF_BITS, TWO, POS_INF_BITS, NONE, "-inf^2"},
    {POS_INF_BITS, NEG_ONE, POS_ZERO_BITS, NONE, "inf^-1"},
    {TEN, 0xC000'0000'0000'0000, 0x3F84'7AE1'47AE'147C, NONE, "10^-2 squares the rounded 0.1"},
    {TEN, 0x4079'0000'0000'0000, POS_INF_BITS, NONE, "10^400 overflows without a raise"},
    {TEN, 0xC079'0000'0000'0000, POS_ZERO_BITS, NONE, "10^-400 underflows without a raise"},
    {TWO, 0xC090'C800'0000'0000, MIN_SUBNORMAL_BITS, NONE, "2^-1074: exact subnormal product"},
    {NEG_ONE, INT_LIMIT, NEG_ONE, NONE, "-1^2147483647: 31 halvings"},
    {NEG_ONE, NEG_INT_LIMIT, NEG_ONE, NONE, "-1^-2147483647"},
    {TWO, INT_LIMIT, POS_INF_BITS, NONE, "2^2147483647 is whole, overflows"},
    {HALF, INT_LIMIT, POS_ZERO_BITS, NONE, "0.5^2147483647 underflows to +0"},
    {NEG_TWO, NEG_INT_LIMIT, NEG_ZERO_BITS, NONE, "-2^-2147483647: reciprocal first, -0"},
    {SIGNALING_NAN_BITS, ONE_BITS, SNAN_QUIETED, NONE, "sNaN^1: 1.0 * x is computed"},
    {SIGNALING_NAN_BITS, TWO, SNAN_QUIETED, NONE, "sNaN^2"},
    {NEG_SNAN, NEG_ONE, NEG_SNAN_QUIETED, NONE, "sNaN^-1: the reciprocal"},
};

// With |y| above 2147483647 the result comes from exp(log(x)*y), and a negative x raises before
// that, even when y is whole. For 2^1e10 the product is about 6.9e9, far above the 709.78 or so
// where exp overflows, so it raises; 0.5^1e10 has the same product negated and gives +0.
// NEG_QNAN_PAYLOAD has its sign bit set yet must pass without a raise, so testing the sign bit
// alone would break that row.
constexpr power_case large_cases[] = {
    {NEG_TWO, THREE_E9, MAX_FINITE_BITS, DOMAIN, "-2^3e9"},
    {NEG_TWO, POS_INF_BITS, MAX_FINITE_BITS, DOMAIN, "-2^inf"},
    {NEG_TWO, NEG_TWO31, MAX_FINITE_BITS, DOMAIN, "-2147483648.0 counts as large"},
    {NEG_INF_BITS, THREE_E9, MAX_FINITE_BITS, DOMAIN, "-inf^3e9"},
    {NEG_ONE, JUST_ABOVE_LIMIT, MAX_FINITE_BITS, DOMAIN, "-1^2147483647.5"},
    {TWO, ONE_E10, MAX_FINITE_BITS, OVERFLOW, "2^1e10"},
    {TWO, POS_INF_BITS, MAX_FINITE_BITS, OVERFLOW, "2^inf"},
    {HALF, NEG_INF_BITS, MAX_FINITE_BITS, OVERFLOW, "0.5^-inf"},
    {POS_INF_BITS, THREE_E9, MAX_FINITE_BITS, OVERFLOW, "inf^3e9"},
    {HALF, ONE_E10, POS_ZERO_BITS, NONE, "0.5^1e10"},
    {TWO, NEG_INF_BITS, POS_ZERO_BITS, NONE, "2^-inf"},
    {HALF, POS_INF_BITS, POS_ZERO_BITS, NONE, "0.5^inf"},
    {POS_INF_BITS, NEG_THREE_E9, POS_ZERO_BITS, NONE, "inf^-3e9"},
    {TWO, NEG_TWO31, POS_ZERO_BITS, NONE, "2^-2147483648"},
    {ONE_BITS, THREE_E9, ONE_BITS, NONE, "1^3e9: log(1)*y = 0"},
    {ONE_BITS, NEG_TWO31, ONE_BITS, NONE, "1^-2147483648: exp_guarded(-0)"},
    {ONE_BITS, JUST_ABOVE_LIMIT, ONE_BITS, NONE, "1^2147483647.5"},
    {ONE_BITS, POS_INF_BITS, INDEFINITE_BITS, NONE, "1^inf: the NaN of 0 * inf"},
    {ONE_BITS, NEG_INF_BITS, INDEFINITE_BITS, NONE, "1^-inf"},
    {SIGNALING_NAN_BITS, THREE_E9, SNAN_QUIETED, NONE, "sNaN^3e9: x quieted"},
    {NEG_QNAN_PAYLOAD, NEG_INF_BITS, NEG_QNAN_PAYLOAD, NONE, "NaN^-inf: x with its payload"},
};

// A negative x raises even when y is a NaN. The rows fix the bits that the steps produce, not the
// correctly rounded ones: 2^0.5 ends in 3BCD through the square root, but 2^1023.5 ends in 3BCC,
// so a more accurate logarithm or exponential would fail here. At the bottom of the range,
// 2^-1073.5 and 2^-1074.5 are about 1.41 and 0.71 of the least subnormal and both round to it,
// while 2^-1075.5 is about 0.35 of it and rounds to +0.
constexpr power_case general_cases[] = {
    {NEG_TWO, HALF, MAX_FINITE_BITS, DOMAIN, "-2^0.5"},
    {0xC008'0000'0000'0000, QUIET_NAN_BITS, MAX_FINITE_BITS, DOMAIN, "-3^NaN"},
    {0xC008'0000'0000'0000, SIGNALING_NAN_BITS, MAX_FINITE_BITS, DOMAIN, "-3^sNaN"},
    {NEG_INF_BITS, HALF, MAX_FINITE_BITS, DOMAIN, "-inf^0.5"},
    {NEG_ONE, JUST_BELOW_LIMIT, MAX_FINITE_BITS, DOMAIN, "-1^2147483646.5"},
    // Special values.
    {TWO, HALF, 0x3FF6'A09E'667F'3BCD, NONE, "2^0.5: the square root"},
    {TWO, NEG_HALF, 0x3FE6'A09E'667F'3BCC, NONE, "2^-0.5 is not special"},
    {0x4010'0000'0000'0000, HALF, TWO, NONE, "4^0.5"},
    {POS_INF_BITS, HALF, POS_INF_BITS, NONE, "inf^0.5"},
    {POS_INF_BITS, TWO_AND_HALF, POS_INF_BITS, NONE, "inf^2.5"},
    {POS_INF_BITS, NEG_TWO_AND_HALF, POS_ZERO_BITS, NONE, "inf^-2.5"},
    {ONE_BITS, TWO_AND_HALF, ONE_BITS, NONE, "1^2.5"},
    {ONE_BITS, NEG_HALF, ONE_BITS, NONE, "1^-0.5: 1/x"},
    {ONE_BITS, JUST_BELOW_LIMIT, ONE_BITS, NONE, "1^2147483646.5"},
    // Logarithm, product and exponential steps.
    {0x4008'0000'0000'0000, 0x3FD3'3333'3333'3333, 0x3FF6'3F08'B6F3'82AE, NONE, "3^0.3"},
    {MIN_SUBNORMAL_BITS, HALF, 0x1E60'0000'0000'0000, NONE, "subnormal base, square root"},
    {MIN_SUBNORMAL_BITS, NEG_HALF, 0x6180'0000'0000'0000, NONE, "subnormal base, log step"},
    {MIN_SUBNORMAL_BITS, 0x3FF8'0000'0000'0000, POS_ZERO_BITS, NONE, "subnormal base underflows"},
    {TWO, 0x408F'FC00'0000'0000, 0x7FE6'A09E'667F'3BCC, NONE, "2^1023.5"},
    {TWO, 0x4090'0200'0000'0000, MARKER_NAN_BITS, NONE, "2^1024.5 overflows to the marker"},
    {TEN, 0x4079'0800'0000'0000, MARKER_NAN_BITS, NONE, "10^400.5"},
    {0x01A5'6E1F'C2F8'F359, 0xBFF8'0000'0000'0000, MARKER_NAN_BITS, NONE, "1e-300^-1.5"},
    {TEN, 0xC079'0800'0000'0000, POS_ZERO_BITS, NONE, "10^-400.5"},
    {TWO, JUST_BELOW_LIMIT, MARKER_NAN_BITS, NONE, "2^2147483646.5: general path"},
    {TWO, 0xC090'C600'0000'0000, MIN_SUBNORMAL_BITS, NONE, "2^-1073.5: subnormal scaling"},
    {TWO, 0xC090'CA00'0000'0000, MIN_SUBNORMAL_BITS, NONE, "2^-1074.5"},
    {TWO, 0xC090'CE00'0000'0000, POS_ZERO_BITS, NONE, "2^-1075.5"},
    // y = fl(1024/3) lies below 1024/3: z rounds to exactly 1024 yet the exact product is
    // below, so the result is finite (the correctly rounded 8^y); the next y is above.
    {0x4020'0000'0000'0000, 0x4075'5555'5555'5555, 0x7FEF'FFFF'FFFF'FE9D, NONE, "z = 1024, below"},
    {0x4020'0000'0000'0000, 0x4075'5555'5555'5556, MARKER_NAN_BITS, NONE, "z = 1024, above"},
    // The same at the underflow edge: z = -1075 exactly, the exact product on either side.
    {0x3FC0'0000'0000'0000, 0x4076'6555'5555'5555, MIN_SUBNORMAL_BITS, NONE, "z = -1075, above"},
    {0x3FC0'0000'0000'0000, 0x4076'6555'5555'5556, POS_ZERO_BITS, NONE, "z = -1075, below"},
    // Every interval of the log step (k = 0, k = 1, the top interval that moves to the next
    // binade), with n = 0 in the exponential step, subnormal x and subnormal results. These
    // bits agree with a second, separate transcription of the steps and lie within 1.25 ulp
    // of MPFR; unlike the worked values above, ax - bp[k] is not zero in any of them.
    {0x3791'600A'0999'50D8, 0x3FF5'83A0'FAD7'7F8A, 0x34AF'8820'4F17'C30A, NONE, "k = 0"},
    {0x34F1'D61C'0676'2D64, 0xBF3A'FD45'F3DD'CB44, 0x3FF0'D2D9'05DE'278D, NONE, "k = 0, n = 0"},
    {0x3EAE'EEAC'26E8'7555, 0x4021'2F2E'1C04'C155, 0x352A'A7E5'42C1'7ADA, NONE, "top interval"},
    {0x448D'F1C6'BA01'33C1, 0x3F67'E4D3'58A1'7732, 0x3FF2'9415'A011'B534, NONE, "top, n = 0"},
    {0x5366'5132'269E'0D37, 0xC009'8618'84B8'D61F, 0x01D2'C45F'16B1'0BDE, NONE, "k = 1"},
    {0x3914'A3AD'34B3'FF60, 0xBF5D'2132'7871'C950, 0x3FF2'5087'784E'8D2A, NONE, "k = 1, n = 0"},
    {0x0002'217B'DBC4'96CB, 0x3FC6'3790'8F6F'93CA, 0x34D1'37F6'1ABA'4FED, NONE,
     "k = 0, subnormal x"},
    {0x0006'6D22'72FD'F202, 0xBFEA'6010'C128'A491, 0x74A5'C5B1'C009'16AA, NONE,
     "k = 1, subnormal x"},
    {0x71A3'3BF9'91D2'77F2, 0xBFF5'3DFB'39C6'C4D4, 0x0000'0000'0004'87E9, NONE, "subnormal result"},
    {0x0002'BEA7'E929'8400, 0x3FF0'0C2E'32CB'F707, 0x0000'5508'54C5'05FE, NONE, "both subnormal"},
    {0x0000'3848'4C8E'21D5, 0x3FF0'4708'35C6'4718, 0x0000'0000'0FD2'DC33, NONE,
     "both, top interval"},
    // NaNs: x first, then y; never an ordinary-looking number.
    {SIGNALING_NAN_BITS, TWO_AND_HALF, SNAN_QUIETED, NONE, "sNaN^2.5"},
    {NEG_QNAN_PAYLOAD, TWO_AND_HALF, NEG_QNAN_PAYLOAD, NONE, "NaN^2.5 keeps the payload"},
    {SIGNALING_NAN_BITS, HALF, SNAN_QUIETED, NONE, "sNaN^0.5"},
    {NEG_SNAN, SIGNALING_NAN_BITS, NEG_SNAN_QUIETED, NONE, "NaN^NaN: x wins"},
    {TWO, SIGNALING_NAN_BITS, SNAN_QUIETED, NONE, "2^sNaN"},
    {HALF, NEG_SNAN, NEG_SNAN_QUIETED, NONE, "0.5^-sNaN"},
    {ONE_BITS, QUIET_NAN_BITS, QUIET_NAN_BITS, NONE, "1^NaN: NaN check before the special values"},
    {POS_INF_BITS, SIGNALING_NAN_BITS, SNAN_QUIETED, NONE, "inf^sNaN"},
};

// Runs one row: value first, then the raised codes, then the predicate.
void check(const power_case& c) {
  // The expectations sit in this shared helper, so a failure would point at the same lines for
  // every row; the trace names the row.
  SCOPED_TRACE(c.why);
  // Must exist before the call to power. It records the raise and lets execution continue, so the
  // value returned afterwards can be checked too.
  test::raise_capture capture;
  EXPECT_TRUE(same_bits(power(as_double(c.x), as_double(c.y)), c.want));
  // Comparing whole lists also catches a code raised twice, or an extra one after the expected
  // one.
  const std::vector<std::uint32_t> want_codes =
      c.raised == NONE ? std::vector<std::uint32_t>{} : std::vector<std::uint32_t>{c.raised};
  EXPECT_EQ(capture.codes(), want_codes);
  // The predicate that callers batch by agrees with the raise on every row.
  EXPECT_EQ(power_raises(as_double(c.x), as_double(c.y)), c.raised != NONE);
}

TEST(Power, ZeroBaseAndWholeNumbers) {
  // The checks are EXPECT ones, which do not stop the test, so a single run reports every failing
  // row.
  for (const auto& c : zero_and_whole_cases) check(c);
}
// Of the three tables, only this one has rows that raise OVERFLOW.
TEST(Power, LargeExponents) {
  for (const auto& c : large_cases) check(c);
}
// Overflow on this path gives the marker NaN and no code: 10^400.5 expects MARKER_NAN_BITS,
// whereas the whole-number 10^400 expects infinity.
TEST(Power, GeneralPath) {
  for (const auto& c : general_cases) check(c);
}

// Both codes reach the handler as continuable exceptions without parameters (under Windows
// the kernel builds the record), one raise per call.
TEST(Power, RaisesAreContinuableWithoutParameters) {
  // One capture spans all three calls, so the records pile up in call order.
  test::raise_capture capture;
  power(-2.0, 0.5);
  power(2.0, 1e10);
  // 1e10 is whole and even, but it is beyond the limit, so the negative base is a domain error.
  // Expecting DOMAIN rather than OVERFLOW also shows that the sign is tested before the size of
  // the result.
  power(-2.0, 1e10);
  // A nonzero value in either place after the code would mean a raise that is not continuable or
  // that carries parameters.
  const std::vector<test::raised_exception> want{{DOMAIN, 0, 0}, {OVERFLOW, 0, 0}, {DOMAIN, 0, 0}};
  EXPECT_EQ(capture.raised(), want);
}

// power_raises against the real raise where the paths' checks meet: the zero base before
// everything, NaN products and underflow on the large-exponent path, and negative bases
// with whole and non-whole exponents at the 31-bit limit.
TEST(Power, RaisesPredicateMatchesTheRaise) {
  // There is no expected outcome in these rows: power itself supplies it. They prove only that the
  // predicate and the raise agree; the tables above fix which calls raise.
  const struct {
    std::uint64_t x, y;
    const char* why;
  } cases[] = {
      {NEG_ZERO_BITS, NEG_HALF, "-0^-0.5: the zero base settles it"},
      {NEG_ZERO_BITS, NEG_THREE_E9, "-0^-3e9: the zero base, before the large path"},
      {NEG_INF_BITS, HALF, "-inf^0.5: negative, not whole"},
      {NEG_INF_BITS, TWO, "-inf^2: whole"},
      {NEG_TWO, INT_LIMIT, "-2^2147483647: whole at the limit"},
      {NEG_TWO, JUST_ABOVE_LIMIT, "-2^2147483647.5: the large path"},
      {NEG_TWO, JUST_BELOW_LIMIT, "-2^2147483646.5: not whole"},
      {POS_INF_BITS, THREE_E9, "inf^3e9: log(x)*y overflows"},
      {POS_INF_BITS, NEG_THREE_E9, "inf^-3e9: underflows to 0"},
      {ONE_BITS, POS_INF_BITS, "1^inf: NaN product, no raise"},
      {HALF, ONE_E10, "0.5^1e10: underflows, no raise"},
      {TWO, ONE_E10, "2^1e10: overflows"},
      {TWO, NEG_THREE_E9, "2^-3e9: underflows"},
      {NEG_QNAN_PAYLOAD, THREE_E9, "NaN^3e9: the NaN passes"},
      {NEG_QNAN_PAYLOAD, HALF, "NaN^0.5"},
      {NEG_TWO, NEG_QNAN_PAYLOAD, "-2^NaN: a NaN y is never whole, x negative"},
      {TWO, NEG_QNAN_PAYLOAD, "2^NaN"},
      {NEG_HALF, POS_INF_BITS, "-0.5^inf: large path, negative"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A fresh capture for each row, so that an earlier raise cannot make a quiet call look like a
    // raising one.
    test::raise_capture capture;
    power(as_double(c.x), as_double(c.y));
    // Tests only whether something was raised, not which code it was.
    EXPECT_EQ(power_raises(as_double(c.x), as_double(c.y)), !capture.codes().empty());
  }
}

TEST(Power, MarkerNanIsTheFixedPattern) {
  // All 64 bits count, sign and payload included, since callers can recognise the marker only by
  // its pattern.
  EXPECT_TRUE(same_bits(marker_nan, 0xFFFF'D100'0000'0000));
  // A NaN compares unequal even to itself, so this holds only if the pattern really is a NaN.
  EXPECT_NE(marker_nan, marker_nan);
}

}  // namespace
}  // namespace mcn::numeric
