// SPDX-License-Identifier: MIT
// Hosts that unwind instead of continuing. A raise whose handler jumps to an outer frame
// means the raising routine never returns; it must not have written anything on the way:
// power keeps no state, math_error_support in exception mode leaves the result slot as the
// caller filled it. A hook that never returns finds the substitute already in the result.
#include "tests/platform/unwind.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "numeric/power.hpp"
#include "platform/raise.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "tools/host_memory.hpp"

namespace mcn::test {
namespace {

using numeric::MAX_FINITE_BITS;
using numeric::NEG_INF_BITS;
using numeric::POS_INF_BITS;

constexpr std::int32_t EXCEPTION_MODE = 3;

struct raising_case {
  const char* what;
  std::uint64_t x, y;  // y unused by the one-argument routines
  std::uint32_t code;
  std::uint64_t continued;  // the result when a handler continues instead
};
constexpr raising_case raising_cases[] = {
    {"power, negative base", 0xC000'0000'0000'0000, 0x3FE0'0000'0000'0000,
     platform::EXC_POWER_DOMAIN, MAX_FINITE_BITS},
    {"power, negative base and large y", 0xC000'0000'0000'0000, 0x41E6'5A0B'C000'0000,
     platform::EXC_POWER_DOMAIN, MAX_FINITE_BITS},
    {"power, large-exponent overflow", 0x4000'0000'0000'0000, 0x4202'A05F'2000'0000,
     platform::EXC_FLT_OVERFLOW, MAX_FINITE_BITS},
    {"power, +infinity to a large y", POS_INF_BITS, 0x41E6'5A0B'C000'0000,
     platform::EXC_FLT_OVERFLOW, MAX_FINITE_BITS},
    {"exp_guarded above its limit", 0x4086'3000'0000'0000, 0, platform::EXC_FLT_OVERFLOW,
     POS_INF_BITS},
};

struct call {
  const raising_case* c;
  bool returned;
  double result;
};

void call_routine(void* p) {
  auto* k = static_cast<call*>(p);
  const double x = as_double(k->c->x), y = as_double(k->c->y);
  k->result = k->c->x == 0x4086'3000'0000'0000 ? numeric::exp_guarded(x) : numeric::power(x, y);
  k->returned = true;
}

TEST(Unwind, RaisingRoutineDoesNotReturnAndWorksAfterwards) {
  for (const auto& c : raising_cases) {
    SCOPED_TRACE(c.what);
    call k{&c, false, 0.0};
    EXPECT_TRUE(run_unwinding(&call_routine, &k));
    EXPECT_FALSE(k.returned);
    const unwind_seen seen = last_unwind();
    EXPECT_EQ(seen.raises, 1);
    EXPECT_EQ(seen.code, c.code);
    EXPECT_EQ(seen.flags, 0u);
    EXPECT_EQ(seen.parameter_count, 0u);
    // Nothing was left half-done: a continuing host gets the defined result at once.
    raise_capture capture;
    call again{&c, false, 0.0};
    call_routine(&again);
    EXPECT_TRUE(again.returned);
    EXPECT_EQ(bits_of(again.result), c.continued);
    EXPECT_EQ(capture.codes(), std::vector<std::uint32_t>{c.code});
  }
}

// Three value slots of the widest kind, each between guard bytes, filled with a pattern.
constexpr unsigned char PATTERN = 0xA5;
struct slots {
  alignas(16) std::array<unsigned char, 16> guard0;
  alignas(16) std::array<unsigned char, 16> arg1;
  alignas(16) std::array<unsigned char, 16> arg2;
  alignas(16) std::array<unsigned char, 16> result;
  alignas(16) std::array<unsigned char, 16> guard1;
};
bool all_pattern(const slots& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(&s);
  for (std::size_t i = 0; i < sizeof s; ++i)
    if (b[i] != PATTERN) return false;
  return true;
}

struct dispatch_call {
  slots* s;
  std::uint32_t tag;
  bool returned;
};
void call_dispatcher(void* p) {
  auto* k = static_cast<dispatch_call*>(p);
  math_error_support(k->s->arg1.data(), k->s->arg2.data(), k->s->result.data(), k->tag);
  k->returned = true;
}

struct exception_tag {
  std::uint32_t tag;
  std::uint32_t code;
  const char* why;
};
constexpr exception_tag exception_tags[] = {
    {2, platform::EXC_FLT_DIVIDE_BY_ZERO, "log pole, double"},
    {3, platform::EXC_FLT_UNDERFLOW, "log domain, double"},
    {0, platform::EXC_FLT_DIVIDE_BY_ZERO, "logl pole, long double"},
    {4, platform::EXC_FLT_DIVIDE_BY_ZERO, "logf pole, float"},
    {19, platform::EXC_FLT_UNDERFLOW, "powl underflow, long double"},
    {24, platform::EXC_FLT_OVERFLOW, "pow overflow, double"},
    {30, platform::EXC_FLT_OVERFLOW, "powf overflow, float"},
    {132, platform::EXC_FLT_OVERFLOW, "atanh pole, double"},
    {150, platform::EXC_FLT_UNDERFLOW, "a tag without a name"},
    {224, platform::EXC_FLT_OVERFLOW, "the last tag"},
};

TEST(Unwind, ExceptionModeLeavesTheResultSlotAsTheCallerFilledIt) {
  ASSERT_EQ(matherror::lib_version_mode, EXCEPTION_MODE);
  for (const auto& c : exception_tags) {
    SCOPED_TRACE(c.why);
    slots s;
    std::memset(&s, PATTERN, sizeof s);
    dispatch_call k{&s, c.tag, false};
    EXPECT_TRUE(run_unwinding(&call_dispatcher, &k));
    EXPECT_FALSE(k.returned);
    EXPECT_EQ(last_unwind().raises, 1);
    EXPECT_EQ(last_unwind().code, c.code);
    EXPECT_TRUE(all_pattern(s)) << "the dispatcher wrote before raising";
  }
}

struct log_call {
  double x;
  bool returned;
};
void call_log(void* p) {
  auto* k = static_cast<log_call*>(p);
  numeric::log(k->x);
  k->returned = true;
}

TEST(Unwind, LogErrorPathDoesNotReturn) {
  const std::pair<double, std::uint32_t> cases[] = {
      {0.0, platform::EXC_FLT_DIVIDE_BY_ZERO},
      {-0.0, platform::EXC_FLT_DIVIDE_BY_ZERO},
      {-1.0, platform::EXC_FLT_UNDERFLOW},
      {as_double(NEG_INF_BITS), platform::EXC_FLT_UNDERFLOW},
  };
  for (const auto& [x, code] : cases) {
    log_call k{x, false};
    EXPECT_TRUE(run_unwinding(&call_log, &k));
    EXPECT_FALSE(k.returned);
    EXPECT_EQ(last_unwind().code, code);
  }
}

// Record modes: hooks that never return. The float and long-double hooks are this
// program's own; the double one is the host entry behind the thunk.
int hook_calls = 0;
[[noreturn]] void abandon() {
  ++hook_calls;
  unwind_now();
}
int unwinding_entry(matherror::record_double*) { abandon(); }

tools::host_memory host{};

struct record_case {
  std::uint32_t tag;
  std::int32_t mode;
  std::uint64_t result_lo;  // the result slot when the hook is entered
  std::uint16_t result_hi;  // long double only: the sign and exponent
  std::size_t bytes;        // the value's width
  const char* why;
};
constexpr record_case record_cases[] = {
    {2, 1, NEG_INF_BITS, 0, 8, "log pole: -inf stored before the call-out"},
    {2, 0, 0xC7EF'FFFF'E000'0000, 0, 8, "finite record mode: -FLT_MAX"},
    {3, 5, NEG_INF_BITS, 0, 8, "mode 5 is the infinite record mode"},
    {0, 1, 0x8000'0000'0000'0000, 0xFFFF, 10, "logl: long double -inf"},
    {4, 0, 0xFF7F'FFFF, 0, 4, "logf: float -FLT_MAX"},
    {131, 1, 0xA5A5'A5A5'A5A5'A5A5, 0, 8, "atanh: r is not stored, the slot keeps its value"},
};

TEST(Unwind, HookThatNeverReturnsFindsTheSubstituteInPlace) {
  host.link(reinterpret_cast<void*>(&unwinding_entry));
  mcn_main(&host.context, 0);
  const std::int32_t saved = matherror::lib_version_mode;
  for (const auto& c : record_cases) {
    SCOPED_TRACE(c.why);
    matherror::lib_version_mode = c.mode;
    slots s;
    std::memset(&s, PATTERN, sizeof s);
    host.callout_flag() = 0;
    hook_calls = 0;
    dispatch_call k{&s, c.tag, false};
    EXPECT_TRUE(run_unwinding(&call_dispatcher, &k));
    EXPECT_FALSE(k.returned);
    EXPECT_EQ(hook_calls, 1);
    EXPECT_EQ(last_unwind().raises, 0);
    std::array<unsigned char, 16> want;
    want.fill(PATTERN);
    std::memcpy(want.data(), &c.result_lo, c.bytes < 8 ? c.bytes : 8);
    if (c.bytes == 10) std::memcpy(want.data() + 8, &c.result_hi, 2);
    EXPECT_EQ(s.result, want);
    s.result.fill(PATTERN);
    EXPECT_TRUE(all_pattern(s)) << "bytes outside the result slot changed";
    if (c.bytes == 8) {
      EXPECT_EQ(host.callout_flag(), 1);
    }
  }
  matherror::lib_version_mode = saved;
}

}  // namespace
}  // namespace mcn::test

extern "C" int matherrf(mcn::matherror::record_float*) { mcn::test::abandon(); }
extern "C" int matherrl(mcn::matherror::record_long_double*) { mcn::test::abandon(); }
