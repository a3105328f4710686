// SPDX-License-Identifier: MIT
// The log binding: the error path in front of the logarithm, through the real dispatcher in
// each mode family, and what the binding settles itself (NaN, +infinity, log(1)).
#include "numeric/log.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "matherror/math_error_support.hpp"
#include "module/host_context.hpp"
#include "numeric/landmark_bits.hpp"
#include "platform/raise.hpp"
#include "support/bits.hpp"
#include "support/raise_capture.hpp"
#include "tools/host_memory.hpp"

namespace mcn::numeric {
namespace {

using matherror::record_double;
using test::as_double;
using test::bits_of;
using test::same_bits;

constexpr std::uint64_t NEG_FLT_MAX = 0xC7EF'FFFF'E000'0000;  // mode 0's substitute
constexpr std::uint64_t HOOK_ANSWER = 0x4045'0000'0000'0000;  // 42.0, written by the fake host

// A host whose call-out entry records the double record it is handed and answers by
// overwriting retval, so the tests see exactly what log passed to the dispatcher.
struct fake_host : tools::host_memory {
  static inline std::vector<record_double> seen;

  static int entry(record_double* record) {
    seen.push_back(*record);
    record->retval = as_double(HOOK_ANSWER);
    return 0;
  }

  fake_host() : tools::host_memory{} { link(reinterpret_cast<void*>(&fake_host::entry)); }
};

class LogBinding : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_mode_ = matherror::lib_version_mode;
    saved_context_ = host_context;
    fake_host::seen.clear();
    host_context = &host_.context;
  }
  void TearDown() override {
    matherror::lib_version_mode = saved_mode_;
    host_context = saved_context_;
  }

  fake_host host_;

 private:
  std::int32_t saved_mode_ = 0;
  mcn_host_context* saved_context_ = nullptr;
};

struct error_case {
  std::uint64_t x;
  std::int32_t type;          // record type: 2 pole, 1 domain
  std::uint32_t raised;       // exception mode's code
  std::uint64_t provisional;  // the slot's preset, left alone in silent mode
  const char* why;
};

constexpr error_case error_cases[] = {
    {0x0000'0000'0000'0000, 2, platform::EXC_FLT_DIVIDE_BY_ZERO, NEG_INF_BITS, "+0: tag 2"},
    {0x8000'0000'0000'0000, 2, platform::EXC_FLT_DIVIDE_BY_ZERO, NEG_INF_BITS, "-0: tag 2 too"},
    {0xBFF0'0000'0000'0000, 1, platform::EXC_FLT_UNDERFLOW, INDEFINITE_BITS, "-1: tag 3"},
    {0x8000'0000'0000'0001, 1, platform::EXC_FLT_UNDERFLOW, INDEFINITE_BITS, "least negative"},
    {NEG_INF_BITS, 1, platform::EXC_FLT_UNDERFLOW, INDEFINITE_BITS, "-infinity: tag 3"},
};

// The load value: the tag's exception is raised and continued, the preset stands.
TEST_F(LogBinding, ExceptionModeRaisesAndReturnsTheProvisionalResult) {
  matherror::lib_version_mode = 3;
  for (const auto& c : error_cases) {
    SCOPED_TRACE(c.why);
    test::raise_capture capture;
    EXPECT_TRUE(same_bits(log(as_double(c.x)), c.provisional));
    EXPECT_EQ(capture.raised(), (std::vector<test::raised_exception>{{c.raised, 0, 0}}));
  }
  EXPECT_TRUE(fake_host::seen.empty());
}

TEST_F(LogBinding, SilentModeLeavesThePresetSlot) {
  matherror::lib_version_mode = -1;
  for (const auto& c : error_cases) {
    SCOPED_TRACE(c.why);
    test::raise_capture capture;
    EXPECT_TRUE(same_bits(log(as_double(c.x)), c.provisional));
    EXPECT_TRUE(capture.codes().empty());
  }
}

TEST_F(LogBinding, ResultModeStoresMinusInfinity) {
  matherror::lib_version_mode = 2;
  for (const auto& c : error_cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(same_bits(log(as_double(c.x)), NEG_INF_BITS));
  }
  EXPECT_TRUE(fake_host::seen.empty());
}

// In the record modes the host sees the argument twice (its address is passed for both
// arguments) and log returns what the host left in retval.
TEST_F(LogBinding, RecordModesHandTheArgumentTwiceAndReturnTheHookAnswer) {
  for (std::int32_t mode : {0, 1, 7}) {
    matherror::lib_version_mode = mode;
    const std::uint64_t substitute = mode == 0 ? NEG_FLT_MAX : NEG_INF_BITS;
    for (const auto& c : error_cases) {
      SCOPED_TRACE(c.why);
      SCOPED_TRACE(mode);
      fake_host::seen.clear();
      host_.callout_flag() = 0;
      EXPECT_TRUE(same_bits(log(as_double(c.x)), HOOK_ANSWER));
      ASSERT_EQ(fake_host::seen.size(), 1u);
      EXPECT_TRUE(log_reports(as_double(c.x)));
      const record_double& r = fake_host::seen[0];
      EXPECT_EQ(r.type, c.type);
      EXPECT_STREQ(r.name, "log");
      EXPECT_TRUE(same_bits(r.arg1, c.x));
      EXPECT_TRUE(same_bits(r.arg2, c.x));
      EXPECT_TRUE(same_bits(r.retval, substitute));
      EXPECT_EQ(host_.callout_flag(), 1);
    }
  }
}

// What the binding settles without a report, in every mode.
TEST_F(LogBinding, NanInfinityAndOneMakeNoReport) {
  struct {
    std::uint64_t x, want;
    const char* why;
  } const cases[] = {
      {QUIET_NAN_BITS, QUIET_NAN_BITS, "quiet NaN"},
      {SIGNALING_NAN_BITS, 0x7FF8'0000'0000'0001, "signalling NaN is quieted"},
      {0xFFF0'0000'0000'0002, 0xFFF8'0000'0000'0002, "negative signalling NaN"},
      {0xFFF8'0000'0000'1234, 0xFFF8'0000'0000'1234, "negative NaN with payload"},
      {POS_INF_BITS, POS_INF_BITS, "+infinity"},
      {0x3FF0'0000'0000'0000, 0x0000'0000'0000'0000, "log(1) = +0"},
  };
  for (std::int32_t mode : {3, 1}) {
    matherror::lib_version_mode = mode;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.why);
      test::raise_capture capture;
      EXPECT_TRUE(same_bits(log(as_double(c.x)), c.want));
      EXPECT_TRUE(capture.codes().empty());
      EXPECT_FALSE(log_reports(as_double(c.x)));
    }
  }
  EXPECT_TRUE(fake_host::seen.empty());
}

// Many threads at once, first calls included (natively each test is its own process).
TEST(LogThreads, ConcurrentCallsAgreeWithOneThread) {
  constexpr double inputs[] = {0.5, 2.0, 10.0, 1e-300, 5e-324, 1e300, 0.999999, 3.0};
  std::vector<std::vector<std::uint64_t>> got(8);
  std::vector<std::thread> threads;
  for (auto& out : got)
    threads.emplace_back([&out, &inputs] {
      for (int round = 0; round < 1000; ++round)
        for (double x : inputs) out.push_back(bits_of(log(x)));
    });
  for (auto& t : threads) t.join();
  for (const auto& out : got) {
    ASSERT_EQ(out.size(), 1000 * std::size(inputs));
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], bits_of(log(inputs[i % std::size(inputs)])));
  }
}

}  // namespace
}  // namespace mcn::numeric
