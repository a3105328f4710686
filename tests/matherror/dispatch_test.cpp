// SPDX-License-Identifier: MIT
// math_error_support in every mode and precision: substitutes by bit pattern, the record
// each hook receives, copy-back, raises, and the paths that must touch nothing at all.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "matherror/error_table.hpp"
#include "matherror/math_error_support.hpp"
#include "module/thunk.hpp"
#include "platform/raise.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "tests/matherror/no_access_page.hpp"
#include "tests/matherror/recording_hooks.hpp"
#include "tests/matherror/test_values.hpp"

namespace mcn::test {
namespace {

using matherror::lib_version_mode;

constexpr std::uint32_t NO_RAISE = 0;
constexpr std::uint32_t DIV0 = platform::EXC_FLT_DIVIDE_BY_ZERO;
constexpr std::uint32_t OVF = platform::EXC_FLT_OVERFLOW;
constexpr std::uint32_t UNF = platform::EXC_FLT_UNDERFLOW;

enum class hook_effect {
  none,          // no hook runs
  copy_back,     // the hook runs and its retval becomes the result
  no_copy_back,  // the hook runs and the result stays what it was before the call
};

// One function and condition in its three precisions, run in one mode. arg2 always holds
// HALF, so arg1 and arg2 cannot be confused.
struct mode_case {
  std::array<std::uint32_t, 3> tags;  // long double, double, float
  const char* function;               // the double name; L adds "l", F adds "f"
  std::int32_t mode;
  value_bits x, r;
  value_bits want;  // result afterwards (and the record's retval when a hook runs)
  hook_effect hook;
  std::int32_t type;  // the record's kind when a hook runs
  std::uint32_t raised;
  const char* why;
};

constexpr std::array<std::uint32_t, 3> LOG_SING{0, 2, 4}, LOG_DOMAIN{1, 3, 5}, EXP_OVER{12, 14, 16},
    EXP_UNDER{13, 15, 17}, POW_OVER{18, 24, 30}, POW_UNDER{19, 25, 31}, POW_DOMAIN_A{20, 26, 32},
    POW_DOMAIN_B{21, 27, 33}, POW_DOMAIN_C{22, 28, 34}, POW_DOMAIN_D{23, 29, 35},
    SCALB_OVER{51, 53, 55}, SCALB_UNDER{52, 54, 56}, Y0_TLOSS{68, 71, 74},
    LGAMMA_SING{103, 106, 109}, FMOD{120, 121, 122}, REMAINDER{123, 124, 125}, SINH{126, 127, 128},
    ATANH_DOMAIN{129, 131, 133}, ATANH_SING{130, 132, 134}, LOG2_SING{168, 170, 172},
    ACOSD{210, 211, 212};

using enum hook_effect;
// The record's type. (Not DOMAIN etc.: mingw-w64's math.h defines those as macros.)
constexpr int TYPE_DOMAIN = 1, TYPE_SING = 2, TYPE_OVERFLOW = 3, TYPE_UNDERFLOW = 4, TYPE_TLOSS = 5;

// clang-format off
constexpr mode_case mode_cases[] = {
    {LOG_SING, "log", 0, POS_ZERO, NEG_INF, NEG_FLT_MAX, copy_back, TYPE_SING, NO_RAISE, "mode 0: FLT_MAX widened exactly, not the format's largest"},
    {LOG_SING, "log", 1, NEG_ZERO, NEG_INF, NEG_INF, copy_back, TYPE_SING, NO_RAISE, "mode 1: -inf"},
    {LOG_SING, "log", 5, POS_ZERO, NEG_INF, NEG_INF, copy_back, TYPE_SING, NO_RAISE, "mode 5 is mode 1"},
    {LOG_SING, "log", 4, POS_ZERO, NEG_INF, NEG_INF, copy_back, TYPE_SING, NO_RAISE, "mode 4 is mode 1"},
    {LOG_SING, "log", INT32_MIN, POS_ZERO, NEG_INF, NEG_INF, copy_back, TYPE_SING, NO_RAISE, "INT32_MIN is mode 1"},
    {LOG_SING, "log", INT32_MAX, POS_ZERO, NEG_INF, NEG_INF, copy_back, TYPE_SING, NO_RAISE, "INT32_MAX is mode 1"},
    {LOG_SING, "log", 2, POS_ZERO, THREE, NEG_INF, none, 0, NO_RAISE, "result mode stores, calls nothing"},
    {LOG_SING, "log", 3, POS_ZERO, NEG_INF, NEG_INF, none, 0, DIV0, "pole of log raises divide by zero"},
    {LOG_DOMAIN, "log", 3, MINUS_TWO, DEFAULT_NAN, DEFAULT_NAN, none, 0, UNF, "provisional NaN stands after the raise"},
    {LOG_DOMAIN, "log", 2, MINUS_TWO, DEFAULT_NAN, NEG_INF, none, 0, NO_RAISE, "-inf replaces the provisional NaN"},
    {LOG_DOMAIN, "log", 0, NEG_INF, DEFAULT_NAN, NEG_FLT_MAX, copy_back, TYPE_DOMAIN, NO_RAISE, "domain record"},
    {LOG2_SING, "log2", 3, POS_ZERO, NEG_INF, NEG_INF, none, 0, DIV0, "log2 pole"},
    {EXP_OVER, "exp", 0, SEVEN, POS_INF, POS_FLT_MAX, copy_back, TYPE_OVERFLOW, NO_RAISE, "finite overflow substitute"},
    {EXP_OVER, "exp", 1, SEVEN, POS_INF, POS_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "infinite overflow substitute"},
    {EXP_OVER, "exp", 3, SEVEN, POS_INF, POS_INF, none, 0, OVF, "overflow raises overflow"},
    {EXP_UNDER, "exp", 3, MINUS_FIVE, THREE, POS_ZERO, none, 0, NO_RAISE, "exception mode stores +0, raises nothing"},
    {EXP_UNDER, "exp", 0, MINUS_FIVE, NEG_ZERO, POS_ZERO, copy_back, TYPE_UNDERFLOW, NO_RAISE, "underflow record"},
    {POW_OVER, "pow", 0, MINUS_TWO, POS_INF, NEG_FLT_MAX, copy_back, TYPE_OVERFLOW, NO_RAISE, "x < 0: negative"},
    {POW_OVER, "pow", 0, NEG_ZERO, POS_INF, POS_FLT_MAX, copy_back, TYPE_OVERFLOW, NO_RAISE, "-0 is not below zero"},
    {POW_OVER, "pow", 1, NEG_ZERO, POS_INF, POS_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "-0 is not below zero"},
    {POW_OVER, "pow", 1, DEFAULT_NAN, POS_INF, POS_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "a NaN with its sign bit set gives +"},
    {POW_OVER, "pow", 1, NEG_TINY, POS_INF, NEG_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "least negative subnormal is below zero"},
    {POW_OVER, "pow", 2, THREE, MINUS_FIVE, NEG_INF, none, 0, NO_RAISE, "result mode takes the sign of r"},
    {POW_OVER, "pow", 2, MINUS_TWO, THREE, POS_INF, none, 0, NO_RAISE, "result mode ignores the sign of x"},
    {POW_OVER, "pow", 2, MINUS_TWO, DEFAULT_NAN, POS_INF, none, 0, NO_RAISE, "NaN r gives +"},
    {POW_OVER, "pow", 3, MINUS_TWO, POS_INF, POS_INF, none, 0, OVF, "pow overflow raises overflow"},
    {POW_UNDER, "pow", 3, THREE, POS_ZERO, POS_ZERO, none, 0, UNF, "pow underflow raises, stores nothing"},
    {POW_UNDER, "pow", 1, THREE, MINUS_FIVE, POS_ZERO, copy_back, TYPE_UNDERFLOW, NO_RAISE, "underflow record"},
    {POW_DOMAIN_A, "pow", 1, MINUS_TWO, THREE, ONE, none, 0, NO_RAISE, "direct store of 1, no record"},
    {POW_DOMAIN_A, "pow", 7, MINUS_TWO, THREE, ONE, none, 0, NO_RAISE, "any other mode stores 1 too"},
    {POW_DOMAIN_A, "pow", 0, MINUS_TWO, THREE, POS_ZERO, copy_back, TYPE_DOMAIN, NO_RAISE, "mode 0 records +0"},
    {POW_DOMAIN_B, "pow", 1, MINUS_TWO, THREE, NEG_INF, copy_back, TYPE_DOMAIN, NO_RAISE, "second pow domain condition"},
    {POW_DOMAIN_B, "pow", 0, MINUS_TWO, THREE, POS_ZERO, copy_back, TYPE_DOMAIN, NO_RAISE, "second pow domain, mode 0"},
    {POW_DOMAIN_B, "pow", 3, MINUS_TWO, THREE, THREE, none, 0, UNF, "second pow domain raises"},
    {POW_DOMAIN_C, "pow", 1, MINUS_TWO, MINUS_FIVE, MINUS_FIVE, copy_back, TYPE_DOMAIN, NO_RAISE, "S = r: the hook sees r"},
    {POW_DOMAIN_C, "pow", 0, MINUS_TWO, MINUS_FIVE, POS_ZERO, copy_back, TYPE_DOMAIN, NO_RAISE, "third pow domain, mode 0"},
    {POW_DOMAIN_D, "pow", 0, SNAN, THREE, SNAN, copy_back, TYPE_DOMAIN, NO_RAISE, "S = x: a signalling NaN moves unquieted"},
    {POW_DOMAIN_D, "pow", 1, MINUS_TWO, THREE, MINUS_TWO, copy_back, TYPE_DOMAIN, NO_RAISE, "S = x in mode 1"},
    {SCALB_OVER, "scalb", 0, MINUS_TWO, THREE, NEG_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "mode 0 substitutes an infinity here"},
    {SCALB_OVER, "scalb", 2, QNAN, THREE, POS_INF, none, 0, NO_RAISE, "NaN x gives +"},
    {SCALB_UNDER, "scalb", 0, MINUS_TWO, THREE, NEG_ZERO, copy_back, TYPE_UNDERFLOW, NO_RAISE, "x = -2: -0"},
    {SCALB_UNDER, "scalb", 1, MINUS_TWO, THREE, NEG_ZERO, copy_back, TYPE_UNDERFLOW, NO_RAISE, "x = -2: -0"},
    {SCALB_UNDER, "scalb", 2, MINUS_TWO, THREE, NEG_ZERO, none, 0, NO_RAISE, "x = -2: -0"},
    {SCALB_UNDER, "scalb", 2, NEG_ZERO, THREE, POS_ZERO, none, 0, NO_RAISE, "x = -0: +0"},
    {SCALB_UNDER, "scalb", 3, MINUS_TWO, THREE, THREE, none, 0, UNF, "scalb underflow raises"},
    {SINH, "sinh", 0, POS_ZERO, POS_INF, NEG_FLT_MAX, copy_back, TYPE_OVERFLOW, NO_RAISE, "+0 is not above zero"},
    {SINH, "sinh", 0, THREE, POS_INF, POS_FLT_MAX, copy_back, TYPE_OVERFLOW, NO_RAISE, "x > 0: positive"},
    {SINH, "sinh", 1, QNAN, POS_INF, NEG_INF, copy_back, TYPE_OVERFLOW, NO_RAISE, "NaN x gives -"},
    {SINH, "sinh", 2, THREE, POS_INF, POS_INF, none, 0, NO_RAISE, "result mode, x > 0"},
    {SINH, "sinh", 2, NEG_ZERO, POS_INF, NEG_INF, none, 0, NO_RAISE, "result mode, -0"},
    {ATANH_DOMAIN, "atanh", 0, THREE, QNAN, QNAN, no_copy_back, TYPE_DOMAIN, NO_RAISE, "r kept, whatever the hook writes"},
    {ATANH_DOMAIN, "atanh", 1, THREE, MINUS_FIVE, MINUS_FIVE, no_copy_back, TYPE_DOMAIN, NO_RAISE, "r kept in mode 1"},
    {ATANH_DOMAIN, "atanh", 3, THREE, QNAN, QNAN, none, 0, UNF, "atanh domain raises underflow"},
    {ATANH_SING, "atanh", 1, ONE, POS_INF, POS_INF, no_copy_back, TYPE_SING, NO_RAISE, "atanh pole keeps r"},
    {ATANH_SING, "atanh", 3, ONE, POS_INF, POS_INF, none, 0, OVF, "atanh pole raises overflow"},
    {FMOD, "fmod", 0, MINUS_TWO, QNAN, MINUS_TWO, copy_back, TYPE_DOMAIN, NO_RAISE, "mode 0 substitutes x"},
    {FMOD, "fmod", 1, MINUS_TWO, SEVEN, SEVEN, copy_back, TYPE_DOMAIN, NO_RAISE, "mode 1 keeps r"},
    {REMAINDER, "remainder", 0, MINUS_TWO, MINUS_FIVE, MINUS_FIVE, copy_back, TYPE_DOMAIN, NO_RAISE, "r in mode 0"},
    {REMAINDER, "remainder", 3, MINUS_TWO, MINUS_FIVE, MINUS_FIVE, none, 0, NO_RAISE, "nothing raised"},
    {Y0_TLOSS, "y0", 3, SEVEN, THREE, THREE, none, 0, NO_RAISE, "total loss raises nothing"},
    {Y0_TLOSS, "y0", 1, SEVEN, THREE, POS_ZERO, copy_back, TYPE_TLOSS, NO_RAISE, "total loss record"},
    {LGAMMA_SING, "lgamma", 1, MINUS_TWO, POS_INF, POS_INF, copy_back, TYPE_SING, NO_RAISE, "lgamma pole record"},
    {LGAMMA_SING, "lgamma", 2, MINUS_TWO, SEVEN, SEVEN, none, 0, NO_RAISE, "no result-mode value"},
    {LGAMMA_SING, "lgamma", 3, MINUS_TWO, POS_INF, POS_INF, none, 0, UNF, "lgamma pole raises underflow"},
    {ACOSD, "acosd", 2, THREE, QNAN, POS_ZERO, none, 0, NO_RAISE, "result mode +0"},
};
// clang-format on

constexpr std::array<precision, 3> PRECISIONS{precision::f80, precision::f64, precision::f32};

std::string name_in(const char* function, precision p) {
  return std::string(function) + (p == precision::f80 ? "l" : p == precision::f32 ? "f" : "");
}

class dispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    install_host();
    hooks.reset();
  }
  void TearDown() override { hooks.reset(); }
};

// Runs each case in each precision twice: with hooks that leave the record alone, and with
// hooks that write SEVEN into retval, which shows whether the result is copied back.
TEST_F(dispatch, ModeCasesInEveryPrecision) {
  for (const mode_case& c : mode_cases) {
    for (std::size_t i = 0; i < PRECISIONS.size(); ++i) {
      for (const bool rewrite : {false, true}) {
        const precision p = PRECISIONS[i];
        SCOPED_TRACE(::testing::Message() << "tag " << c.tags[i] << " mode " << c.mode
                                          << (rewrite ? " hook writes 7" : "") << ": " << c.why);
        ASSERT_EQ(matherror::error_rows[c.tags[i]].prec, p);
        hooks.reset();
        if (rewrite) hooks.replacement = SEVEN;
        slot x(p, c.x), y(p, HALF), r(p, c.r);
        raise_capture capture;
        {
          mode_guard mode(c.mode);
          math_error_support(x.data(), y.data(), r.data(), c.tags[i]);
        }
        EXPECT_TRUE(holds(x, c.x));
        EXPECT_TRUE(holds(y, HALF));
        const bool copied = c.hook == copy_back && rewrite;
        EXPECT_TRUE(holds(r, copied ? SEVEN : c.want));
        if (c.raised == NO_RAISE) {
          EXPECT_TRUE(capture.raised().empty());
        } else {
          EXPECT_EQ(capture.raised(), (std::vector<raised_exception>{{c.raised, 0, 0}}));
        }
        if (c.hook == none) {
          EXPECT_TRUE(hooks.calls.empty());
          continue;
        }
        ASSERT_EQ(hooks.calls.size(), 1u);
        const hook_call& call = hooks.calls[0];
        EXPECT_EQ(call.prec, p);
        EXPECT_EQ(call.type, c.type);
        EXPECT_EQ(call.name, name_in(c.function, p));
        EXPECT_TRUE(same_value(call.arg1, c.x, p));
        EXPECT_TRUE(same_value(call.arg2, HALF, p));
        EXPECT_TRUE(same_value(call.retval, c.want, p));
      }
    }
  }
}

// Tag 2 as log reports it: one stored argument behind both pointers, provisional -inf. The
// double record goes through the real thunk to the host's call-out entry.
TEST_F(dispatch, LogPoleReachesTheHostThroughTheThunk) {
  host.flags = {0x11, 0x00, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
  const double argument = -0.0;
  double result = as_double(0xFFF0'0000'0000'0000);
  {
    mode_guard mode(1);
    math_error_support(&argument, &argument, &result, 2);
  }
  EXPECT_TRUE(same_bits(result, std::uint64_t{0xFFF0'0000'0000'0000}));
  ASSERT_EQ(hooks.calls.size(), 1u);
  const hook_call& call = hooks.calls[0];
  EXPECT_EQ(call.prec, precision::f64);
  EXPECT_EQ(call.type, 2);
  EXPECT_EQ(call.name, "log");
  EXPECT_EQ(call.arg1.word, 0x8000'0000'0000'0000u);
  EXPECT_EQ(call.arg2.word, 0x8000'0000'0000'0000u);
  EXPECT_EQ(call.retval.word, 0xFFF0'0000'0000'0000u);
  EXPECT_EQ(host.flags,
            (std::array<unsigned char, 8>{0x11, 0x01, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));

  hooks.reset();
  hooks.replacement = SEVEN;
  {
    mode_guard mode(1);
    math_error_support(&argument, &argument, &result, 2);
  }
  EXPECT_TRUE(same_bits(result, std::uint64_t{0x401C'0000'0000'0000}));  // 7.0 from the host
}

TEST_F(dispatch, HookSlotsHoldTheirBuildTimeValues) {
  EXPECT_EQ(matherror::matherr_hook_float, &matherrf);  // this program's own
  EXPECT_EQ(matherror::matherr_hook_double, &host_matherr_thunk);
  EXPECT_EQ(matherror::matherr_hook_long_double, &matherrl);
}

// A hook that never returns still finds the substitute in result: it is stored first. The
// hook here looks at result while it runs.
TEST_F(dispatch, SubstituteIsStoredBeforeTheHookRuns) {
  double result = as_double(0xFFF0'0000'0000'0000);
  static double* watched;
  static std::uint64_t seen;
  watched = &result;
  host.entries.host_callout_entry = +[](matherror::record_double*) {
    seen = bits_of(*watched);
    return 0;
  };
  const double argument = 0.0;
  {
    mode_guard mode(0);
    math_error_support(&argument, &argument, &result, 2);
  }
  EXPECT_EQ(seen, 0xC7EF'FFFF'E000'0000u);
  EXPECT_TRUE(same_bits(result, std::uint64_t{0xC7EF'FFFF'E000'0000}));
}

// A caller may pass one slot as argument and result: the hook still sees the argument, not
// the substitute already stored over it.
TEST_F(dispatch, RecordKeepsTheArgumentWhenResultIsTheSameSlot) {
  double shared = 0.0;
  {
    mode_guard mode(1);
    math_error_support(&shared, &shared, &shared, 2);
  }
  ASSERT_EQ(hooks.calls.size(), 1u);
  EXPECT_EQ(hooks.calls[0].arg1.word, 0u);
  EXPECT_EQ(hooks.calls[0].arg2.word, 0u);
  EXPECT_TRUE(same_bits(shared, std::uint64_t{0xFFF0'0000'0000'0000}));
}

// Paths that use no value must not touch the pointers at all: they point into a page that
// faults on any access.
TEST_F(dispatch, PathsWithoutActionTouchNothing) {
  auto* page = static_cast<unsigned char*>(no_access_page()) + NO_ACCESS_OFFSET;
  const auto run = [&](std::int32_t mode, std::uint32_t tag) {
    mode_guard guard(mode);
    math_error_support(page, page, page, tag);
  };
  raise_capture capture;
  for (std::uint32_t tag = 0; tag < 1000; ++tag) run(-1, tag);
  for (const std::uint32_t tag : {2u, 3u, 0xFFFF'FFFFu}) run(-1, tag);
  for (const std::int32_t mode : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(mode);
    run(mode, 225);
    run(mode, 0xFFFF'FFFF);
    run(mode, 0x8000'0000);
    run(mode, 40);
    for (const std::uint32_t tag : {104u, 107u, 110u, 113u, 116u, 119u}) run(mode, tag);
  }
  EXPECT_TRUE(capture.raised().empty());
  for (const std::int32_t mode : {0, 1, 2}) {
    run(mode, 150);
    for (const std::uint32_t tag : {20u, 26u, 32u}) run(2, tag);  // pow domain: no result value
  }
  EXPECT_TRUE(capture.raised().empty());
  for (const std::uint32_t tag : {20u, 26u, 32u, 23u, 68u, 124u}) run(3, tag);
  EXPECT_TRUE(capture.raised().empty());
  EXPECT_TRUE(hooks.calls.empty());
  run(3, 150);  // its one action: a raise, still reading nothing
  EXPECT_EQ(capture.raised(), (std::vector<raised_exception>{{UNF, 0, 0}}));
}

// Every tag in exception mode, observed from outside: which code it raises, or how many
// bytes of +0 it stores. The arguments are never read in this mode.
TEST_F(dispatch, ExceptionModeAcrossAllTags) {
  auto* page = static_cast<unsigned char*>(no_access_page()) + NO_ACCESS_OFFSET;
  std::size_t raised_underflow = 0, raised_overflow = 0, raised_div0 = 0, silent = 0;
  std::vector<std::pair<std::uint32_t, std::size_t>> zero_stores;  // tag, bytes written
  mode_guard mode(3);
  for (std::uint32_t tag = 0; tag < 225; ++tag) {
    SCOPED_TRACE(tag);
    slot r(precision::f80, SEVEN);
    std::fill(r.bytes.begin(), r.bytes.end(), GUARD_BYTE);
    raise_capture capture;
    math_error_support(page, page, r.data(), tag);
    std::size_t written = 0;
    for (const unsigned char b : r.bytes) written += b != GUARD_BYTE;
    ASSERT_LE(capture.raised().size(), 1u);
    if (capture.raised().empty()) {
      if (written == 0) {
        ++silent;
      } else {
        zero_stores.emplace_back(tag, written);
        for (std::size_t i = 0; i < written; ++i) EXPECT_EQ(r.bytes[i], 0) << i;
      }
      continue;
    }
    EXPECT_EQ(written, 0u) << "a raise leaves the provisional result";
    const raised_exception& e = capture.raised()[0];
    EXPECT_EQ(e.flags, 0u);
    EXPECT_EQ(e.parameter_count, 0u);
    raised_underflow += e.code == UNF;
    raised_overflow += e.code == OVF;
    raised_div0 += e.code == DIV0;
  }
  EXPECT_EQ(raised_underflow, 93u);
  EXPECT_EQ(raised_overflow, 75u);
  EXPECT_EQ(raised_div0, 12u);
  EXPECT_EQ(silent, 39u);
  const std::vector<std::pair<std::uint32_t, std::size_t>> want_zero_stores{
      {13, 10}, {15, 8}, {17, 4}, {145, 10}, {147, 8}, {149, 4}};
  EXPECT_EQ(zero_stores, want_zero_stores);
}

// The choices by sign for the 80-bit encodings the processor does not order: unnormals,
// pseudo-infinities and pseudo-NaNs are invalid operands, so every ordered comparison with
// them is false and they choose as a NaN does (the + of "x < 0" and the - of "x > 0"),
// whatever their sign bit; a pseudo-denormal is a number and chooses by its sign.
TEST_F(dispatch, NonCanonicalLongDoublesChooseAsTheProcessorCompares) {
  // Only the x87 words matter here; the float and double fields are unused.
  constexpr value_bits NEG_UNNORMAL{0, 0, 0xBFFF, 0x4000'0000'0000'0000};
  constexpr value_bits POS_UNNORMAL{0, 0, 0x3FFF, 0x4000'0000'0000'0000};
  constexpr value_bits NEG_PSEUDO_INF{0, 0, 0xFFFF, 0};
  constexpr value_bits NEG_PSEUDO_NAN{0, 0, 0xFFFF, 0x4000'0000'0000'0000};
  constexpr value_bits NEG_PSEUDO_DENORMAL{0, 0, 0x8000, 0x8000'0000'0000'0000};
  constexpr value_bits POS_PSEUDO_DENORMAL{0, 0, 0x0000, 0x8000'0000'0000'0000};
  struct sign_case {
    std::uint32_t tag;
    std::int32_t mode;
    value_bits x, r, want;
    const char* why;
  };
  // clang-format off
  const sign_case cases[] = {
      {18, 1, NEG_UNNORMAL, POS_INF, POS_INF, "powl inf_by_x: a negative unnormal is not below zero"},
      {18, 1, NEG_PSEUDO_INF, POS_INF, POS_INF, "powl inf_by_x: nor is a negative pseudo-infinity"},
      {18, 1, NEG_PSEUDO_NAN, POS_INF, POS_INF, "powl inf_by_x: nor a negative pseudo-NaN"},
      {18, 1, NEG_PSEUDO_DENORMAL, POS_INF, NEG_INF, "powl inf_by_x: a negative pseudo-denormal is"},
      {18, 0, NEG_UNNORMAL, POS_INF, POS_FLT_MAX, "powl flt_max_by_x"},
      {18, 2, THREE, NEG_UNNORMAL, POS_INF, "powl inf_by_r: r unordered"},
      {18, 2, THREE, NEG_PSEUDO_DENORMAL, NEG_INF, "powl inf_by_r: r a negative number"},
      {52, 2, NEG_PSEUDO_INF, THREE, POS_ZERO, "scalbl zero_by_x"},
      {52, 2, NEG_PSEUDO_DENORMAL, THREE, NEG_ZERO, "scalbl zero_by_x, a number"},
      {126, 2, POS_UNNORMAL, POS_INF, NEG_INF, "sinhl inf_by_x_pos: a positive unnormal is not above zero"},
      {126, 0, POS_UNNORMAL, POS_INF, NEG_FLT_MAX, "sinhl flt_max_by_x_pos"},
      {126, 2, POS_PSEUDO_DENORMAL, POS_INF, POS_INF, "sinhl inf_by_x_pos: a pseudo-denormal is above zero"},
  };
  // clang-format on
  for (const sign_case& c : cases) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(matherror::error_rows[c.tag].prec, precision::f80);
    slot x(precision::f80, c.x), y(precision::f80, HALF), r(precision::f80, c.r);
    {
      mode_guard mode(c.mode);
      math_error_support(x.data(), y.data(), r.data(), c.tag);
    }
    EXPECT_TRUE(holds(r, c.want));
  }
}

// Long-double values are 10 bytes: the 6 padding bytes of the caller's result slot keep
// whatever they held, on a store of a constant, of x, and of a copied-back retval.
TEST_F(dispatch, LongDoubleWritesTenBytesOnly) {
  struct store_case {
    std::int32_t mode;
    std::uint32_t tag;
    value_bits want;
    const char* why;
  };
  constexpr store_case cases[] = {
      {2, 0, NEG_INF, "result-mode constant"},
      {3, 13, POS_ZERO, "exception-mode zero"},
      {0, 23, MINUS_TWO, "x, then copy-back"},
      {1, 20, ONE, "direct store of 1"},
  };
  for (const store_case& c : cases) {
    SCOPED_TRACE(c.why);
    slot x(precision::f80, MINUS_TWO), r(precision::f80, QNAN);
    for (std::size_t i = 10; i < 16; ++i) r.bytes[i] = static_cast<unsigned char>(0xC0 + i);
    x.bytes.fill(0xEE);  // x's padding is garbage; it must not reach the result
    write_raw(x.data(), precision::f80, MINUS_TWO);
    {
      mode_guard mode(c.mode);
      math_error_support(x.data(), x.data(), r.data(), c.tag);
    }
    EXPECT_TRUE(same_value(r.value(), c.want, precision::f80));
    for (std::size_t i = 10; i < 16; ++i)
      EXPECT_EQ(r.bytes[i], static_cast<unsigned char>(0xC0 + i)) << "padding byte " << i;
  }
}

}  // namespace
}  // namespace mcn::test
