// SPDX-License-Identifier: MIT
// Sixteen threads released together call log for the first time in the process, power on
// every path (its raises continued by each thread's own handler), and log's error path in
// the infinite record mode, whose call-outs go through host_matherr_thunk into a host entry
// that counts them per thread. Every result is checked against its bits and every call-out
// must be counted exactly once, by the thread that made it.
//
// The expected bits are constants: nothing here calls log before the threads start, so the
// threads' calls are the first of the process.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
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
using numeric::QUIET_NAN_BITS;

constexpr int THREADS = 16;
constexpr int ROUNDS = 256;
constexpr std::int32_t INFINITE_RECORD_MODE = 1;

struct log_case {
  std::uint64_t x, want;
};
// Correctly rounded logarithms across the reduction's buckets and both ends of the range.
constexpr log_case log_cases[] = {
    {0x4000'0000'0000'0000, 0x3FE6'2E42'FEFA'39EF},  // 2
    {0x4024'0000'0000'0000, 0x4002'6BB1'BBB5'5516},  // 10
    {0x3FE0'0000'0000'0000, 0xBFE6'2E42'FEFA'39EF},  // 0.5
    {0x3FF0'0000'0000'0000, 0x0000'0000'0000'0000},  // 1
    {0x0000'0000'0000'0001, 0xC087'4385'446D'71C3},  // 5e-324
    {MAX_FINITE_BITS, 0x4086'2E42'FEFA'39EF},        // largest double
    {0x3FF0'0000'0000'0001, 0x3CAF'FFFF'FFFF'FFFF},  // 1 + 2^-52
    {0x3FB9'9999'9999'999A, 0xC002'6BB1'BBB5'5515},  // 0.1
    {0x7E37'E43C'8800'759C, 0x4085'9634'47F8'7FB5},  // 1e300
    {POS_INF_BITS, POS_INF_BITS},
    {QUIET_NAN_BITS, QUIET_NAN_BITS},
};

struct power_case {
  std::uint64_t x, y, want;
  std::uint32_t raised;  // 0: nothing
  const char* path;
};
constexpr power_case power_cases[] = {
    {0x0000'0000'0000'0000, 0x0000'0000'0000'0000, 0x3FF0'0000'0000'0000, 0, "zero base"},
    {0x8000'0000'0000'0000, 0xC008'0000'0000'0000, 0x0000'0000'0000'0000, 0, "zero base"},
    {0x0000'0000'0000'0000, QUIET_NAN_BITS, 0x0000'0000'0000'0000, 0, "zero base, NaN y"},
    {0x4000'0000'0000'0000, 0x4008'0000'0000'0000, 0x4020'0000'0000'0000, 0, "whole"},
    {0xC000'0000'0000'0000, 0x4008'0000'0000'0000, 0xC020'0000'0000'0000, 0, "whole, odd"},
    {0x4024'0000'0000'0000, 0xC000'0000'0000'0000, 0x3F84'7AE1'47AE'147C, 0, "whole, reciprocal"},
    {0x4024'0000'0000'0000, 0x4079'0000'0000'0000, POS_INF_BITS, 0, "whole, overflow"},
    {0xBFF0'0000'0000'0000, 0x41DF'FFFF'FFC0'0000, 0xBFF0'0000'0000'0000, 0, "whole, 31 halvings"},
    {0x4000'0000'0000'0000, 0x4202'A05F'2000'0000, MAX_FINITE_BITS, platform::EXC_FLT_OVERFLOW,
     "large"},
    {0x3FE0'0000'0000'0000, 0x4202'A05F'2000'0000, 0x0000'0000'0000'0000, 0, "large, underflow"},
    {0x3FF0'0000'0000'0000, 0x41E6'5A0B'C000'0000, 0x3FF0'0000'0000'0000, 0, "large, log 1"},
    {0x4000'0000'0000'0000, NEG_INF_BITS, 0x0000'0000'0000'0000, 0, "large, -infinity"},
    {0x3FF0'0000'0006'DF38, 0x41E6'5A0B'C000'0000, 0x3FF5'9905'9589'4041, 0, "large, exp_guarded"},
    {0xC000'0000'0000'0000, 0x3FE0'0000'0000'0000, MAX_FINITE_BITS, platform::EXC_POWER_DOMAIN,
     "negative base"},
    {0xC008'0000'0000'0000, QUIET_NAN_BITS, MAX_FINITE_BITS, platform::EXC_POWER_DOMAIN,
     "negative base, NaN y"},
    {0x4000'0000'0000'0000, 0x3FE0'0000'0000'0000, 0x3FF6'A09E'667F'3BCD, 0, "general, sqrt"},
    {0x4000'0000'0000'0000, 0xBFE0'0000'0000'0000, 0x3FE6'A09E'667F'3BCC, 0, "general"},
    {0x4008'0000'0000'0000, 0x3FD3'3333'3333'3333, 0x3FF6'3F08'B6F3'82AE, 0, "general"},
    {0x4024'0000'0000'0000, 0x4079'0800'0000'0000, 0xFFFF'D100'0000'0000, 0, "general, marker"},
    {0x4024'0000'0000'0000, 0xC079'0800'0000'0000, 0x0000'0000'0000'0000, 0, "general, underflow"},
    {0x4000'0000'0000'0000, 0xC090'CA00'0000'0000, 0x0000'0000'0000'0001, 0, "general, subnormal"},
    {0x0000'0000'0000'0001, 0xBFE0'0000'0000'0000, 0x6180'0000'0000'0000, 0,
     "general, subnormal x"},
    {0x3FE6'6666'6666'6666, 0xC05E'D000'0000'0000, 0x43E5'6C7F'2FE7'3C1B, 0, "general"},
};

// The host whose call-out entry is the counting entry.
tools::host_memory host{};

// Call-outs counted by the thread that makes them, and by the thread the record names:
// thread t reports log(-(t + 1)), so the record's argument identifies it.
thread_local int callouts_here = 0;
std::array<std::atomic<int>, THREADS> callouts_for{};
std::atomic<int> foreign_records{0};

int counting_entry(matherror::record_double* rec) {
  ++callouts_here;
  if (rec->arg1 < 0) {
    const double index = -rec->arg1 - 1;
    const int t = static_cast<int>(index);
    if (t >= 0 && t < THREADS && static_cast<double>(t) == index) {
      callouts_for[static_cast<std::size_t>(t)].fetch_add(1, std::memory_order_relaxed);
      // A result only this thread's record can produce: twice its argument.
      rec->retval = rec->arg1 * 2;
    } else {
      foreign_records.fetch_add(1, std::memory_order_relaxed);
    }
  }
  return 0;
}

struct thread_report {
  int mismatches = 0;
  std::string first;  // the first mismatch, in words
  int callouts = 0;
};

void note(thread_report& r, const char* what, std::uint64_t a, std::uint64_t b, std::uint64_t got,
          std::uint64_t want) {
  if (r.mismatches++ > 0) return;
  char text[200];
  std::snprintf(text, sizeof text, "%s(0x%016llx, 0x%016llx): got 0x%016llx, want 0x%016llx", what,
                static_cast<unsigned long long>(a), static_cast<unsigned long long>(b),
                static_cast<unsigned long long>(got), static_cast<unsigned long long>(want));
  r.first = text;
}

// Releases the threads together. A spinning gate, not std::latch: the mingw build's
// libstdc++ waits for a latch through a table of condition variables that can lose a
// wake-up, which left one thread asleep for good under Wine.
class start_gate {
 public:
  explicit start_gate(int threads) : waiting_(threads) {}
  void arrive_and_wait() {
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    while (waiting_.load(std::memory_order_acquire) > 0) std::this_thread::yield();
  }

 private:
  std::atomic<int> waiting_;
};

void run_thread(int t, start_gate& start, thread_report& r) {
  raise_capture capture;
  start.arrive_and_wait();
  const double own = -static_cast<double>(t + 1);
  for (int round = 0; round < ROUNDS; ++round) {
    // Start each round at a different case so the threads stay out of step.
    const std::size_t nl = std::size(log_cases);
    for (std::size_t i = 0; i < nl; ++i) {
      const log_case& c = log_cases[(i + static_cast<std::size_t>(t + round)) % nl];
      const std::uint64_t got = bits_of(numeric::log(as_double(c.x)));
      if (got != c.want) note(r, "log", c.x, 0, got, c.want);
    }
    const std::size_t np = std::size(power_cases);
    for (std::size_t i = 0; i < np; ++i) {
      const power_case& c = power_cases[(i + static_cast<std::size_t>(t + round)) % np];
      capture.clear();
      const std::uint64_t got = bits_of(numeric::power(as_double(c.x), as_double(c.y)));
      if (got != c.want) note(r, c.path, c.x, c.y, got, c.want);
      const std::vector<std::uint32_t> want_codes =
          c.raised != 0 ? std::vector<std::uint32_t>{c.raised} : std::vector<std::uint32_t>{};
      if (capture.codes() != want_codes)
        note(r, "raised codes differ:", c.x, c.y, capture.codes().empty() ? 0 : capture.codes()[0],
             c.raised);
    }
    // Record mode: log(0) keeps the substitute -infinity, log(own) gets twice its argument
    // from the host; neither raises.
    capture.clear();
    const std::uint64_t zero = bits_of(numeric::log(0.0));
    if (zero != NEG_INF_BITS) note(r, "log record mode", 0, 0, zero, NEG_INF_BITS);
    const std::uint64_t neg = bits_of(numeric::log(own));
    if (neg != bits_of(own * 2)) note(r, "log record mode", bits_of(own), 0, neg, bits_of(own * 2));
    if (!capture.codes().empty()) note(r, "log record mode raised:", 0, 0, capture.codes()[0], 0);
  }
  r.callouts = callouts_here;
}

TEST(Concurrency, SixteenThreadsShareLogPowerAndTheCallOut) {
  host.link(reinterpret_cast<void*>(&counting_entry));
  mcn_main(&host.context, 0);
  // Set before any thread starts; the threads only read it.
  const std::int32_t saved_mode = matherror::lib_version_mode;
  matherror::lib_version_mode = INFINITE_RECORD_MODE;

  start_gate start(THREADS);
  std::vector<thread_report> reports(THREADS);
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t)
    threads.emplace_back(run_thread, t, std::ref(start),
                         std::ref(reports[static_cast<std::size_t>(t)]));
  for (auto& th : threads) th.join();
  matherror::lib_version_mode = saved_mode;

  for (int t = 0; t < THREADS; ++t) {
    SCOPED_TRACE("thread " + std::to_string(t));
    const thread_report& r = reports[static_cast<std::size_t>(t)];
    EXPECT_EQ(r.mismatches, 0) << r.first;
    // Two call-outs a round, log(0) and log(own), each counted once by its own thread.
    EXPECT_EQ(r.callouts, 2 * ROUNDS);
    EXPECT_EQ(callouts_for[static_cast<std::size_t>(t)].load(), ROUNDS);
  }
  EXPECT_EQ(foreign_records.load(), 0);
  EXPECT_EQ(host.callout_flag(), 1);
  EXPECT_EQ(host.flags[0], 0);
}

}  // namespace
}  // namespace mcn::test
