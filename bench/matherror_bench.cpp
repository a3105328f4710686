// math_error_support in each mode beside a plain indirect call that stores a substitute,
// on the log-of-zero report (tag 2): latency (each result feeds the next argument) and
// throughput (independent reports).
//
// Modes: silent (-1); exception (3) with a handler that continues; result (2); record (0),
// which fills the record and hands it through the call-out thunk to a host entry.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "bench/bench_inputs.hpp"
#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
#include "platform/exception_handler.hpp"
#include "tools/host_memory.hpp"

namespace mcn::bench {
namespace {

constexpr std::uint32_t TAG_LOG_ZERO = 2;
constexpr double NEG_INF = -__builtin_inf();

enum class mode : std::int32_t { silent = -1, record = 0, result = 2, exception = 3 };

// The host side of the call-out: a context whose paths lead to an entry that accepts the
// record and returns.
std::int64_t callouts = 0;
extern "C" int bench_host_entry(void* record) {
  benchmark::DoNotOptimize(record);
  ++callouts;
  return 1;
}
mcn::tools::host_memory host{};

platform::exception_disposition continue_raise(std::uint32_t) noexcept {
  return platform::exception_disposition::continue_execution;
}

void setup(mode m) {
  host.link(reinterpret_cast<void*>(&bench_host_entry));
  mcn_main(&host.context, 0);
  callouts = 0;
  platform::set_exception_handler(&continue_raise);
  matherror::lib_version_mode = static_cast<std::int32_t>(m);
}

using report_fn = void (*)(const void*, const void*, void*, std::uint32_t) noexcept;

// The baseline: what the cheapest possible error report costs, one indirect call that
// stores the substitute.
void plain_report(const void*, const void*, void* result, std::uint32_t) noexcept {
  *static_cast<double*>(result) = NEG_INF;
}
report_fn volatile plain_target = &plain_report;
report_fn volatile ours_target = &math_error_support;

// Items, and the share of them that reached the host entry (1 in record mode, else 0).
void count(benchmark::State& state, std::int64_t items) {
  state.SetItemsProcessed(items);
  state.counters["callouts_per_report"] =
      static_cast<double>(callouts) / static_cast<double>(items);
}

template <bool Ours>
void report_latency(benchmark::State& state) {
  setup(static_cast<mode>(state.range(0)));
  const report_fn f = Ours ? ours_target : plain_target;
  const std::uint64_t zero = opaque_zero();
  double r = NEG_INF;
  for (auto _ : state) {
    double arg = chain(0.0, r, zero);
    r = NEG_INF;
    f(&arg, &arg, &r, TAG_LOG_ZERO);
  }
  benchmark::DoNotOptimize(r);
  count(state, static_cast<std::int64_t>(state.iterations()));
}

template <bool Ours>
void report_throughput(benchmark::State& state) {
  setup(static_cast<mode>(state.range(0)));
  const report_fn f = Ours ? ours_target : plain_target;
  constexpr std::size_t REPORTS = 256;
  double args[REPORTS] = {};
  double results[REPORTS];
  for (auto _ : state) {
    for (std::size_t i = 0; i < REPORTS; ++i) {
      results[i] = NEG_INF;
      f(&args[i], &args[i], &results[i], TAG_LOG_ZERO);
    }
    benchmark::DoNotOptimize(results);
  }
  count(state, state.iterations() * static_cast<std::int64_t>(REPORTS));
}

void modes(benchmark::internal::Benchmark* b) {
  b->ArgName("mode");  // -1 silent, 0 record through the thunk, 2 result, 3 exception
  for (mode m : {mode::silent, mode::exception, mode::result, mode::record})
    b->Arg(static_cast<std::int32_t>(m));
}

BENCHMARK(report_latency<true>)->Name("latency/mcn_math_error_support")->Apply(modes);
BENCHMARK(report_latency<false>)->Name("latency/platform_math_error_support")->Apply(modes);
BENCHMARK(report_throughput<true>)->Name("throughput/mcn_math_error_support")->Apply(modes);
BENCHMARK(report_throughput<false>)->Name("throughput/platform_math_error_support")->Apply(modes);

}  // namespace
}  // namespace mcn::bench

BENCHMARK_MAIN();
