// The logarithm core against the platform's log in the same run, for quick looks while
// working on it (bench/compare is the comparison): latency (each result feeds the next
// argument) and throughput (independent arguments from an array), over fixed argument
// ranges. Inputs are deterministic.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "bench/bench_inputs.hpp"
#include "numeric/log_array.hpp"
#include "numeric/log_core.hpp"
#include "tests/support/random.hpp"

namespace {

inline constexpr std::size_t INPUTS = 4096;  // 32 KiB: stays in the first-level cache

enum class range { wide, near_one, unit, subnormal };

std::array<double, INPUTS> make_inputs(range which) {
  std::array<double, INPUTS> in{};
  mcn::test::splitmix64 g{static_cast<std::uint64_t>(which) + 12345};
  for (double& x : in) {
    const std::uint64_t r = g.next();
    switch (which) {
      case range::wide:  // every normal binade, 2^-1022 .. 2^1024
        x = std::bit_cast<double>((r % 2046 + 1) << 52 | (g.next() & 0xF'FFFF'FFFF'FFFF));
        break;
      case range::near_one:  // 1 +- 2^-6
        x = 1.0 + (g.unit() - 0.5) * 0x1p-5;
        break;
      case range::unit:  // [0.5, 4)
        x = 0.5 + g.unit() * 3.5;
        break;
      case range::subnormal:
        x = std::bit_cast<double>((r & 0xF'FFFF'FFFF'FFFF) | 1);
        break;
    }
  }
  return in;
}

double ours(double x) { return mcn::numeric::detail::log_positive(x); }
double platform(double x) { return std::log(x); }

template <double (*F)(double)>
void latency(benchmark::State& state) {
  const auto in = make_inputs(static_cast<range>(state.range(0)));
  // The dependency trick of every benchmark here (bench_inputs.hpp), so these latencies
  // compare with compare_bench's.
  const std::uint64_t zero = mcn::bench::opaque_zero();
  double y = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    y = F(mcn::bench::chain(in[i], y, zero));
    i = (i + 1) % INPUTS;
  }
  benchmark::DoNotOptimize(y);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <double (*F)(double)>
void throughput(benchmark::State& state) {
  const auto in = make_inputs(static_cast<range>(state.range(0)));
  for (auto _ : state) {
    for (double x : in) benchmark::DoNotOptimize(F(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

// log_array over the whole input array, per element.
template <void (*F)(const double*, double*, std::size_t) noexcept>
void array(benchmark::State& state) {
  const auto in = make_inputs(static_cast<range>(state.range(0)));
  std::array<double, INPUTS> out{};
  for (auto _ : state) {
    F(in.data(), out.data(), INPUTS);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

void ranges(benchmark::internal::Benchmark* b) {
  b->ArgName("range");  // 0 wide, 1 near_one, 2 unit, 3 subnormal
  for (int r = 0; r < 4; ++r) b->Arg(r);
}

BENCHMARK(latency<ours>)->Name("latency/mcn_log")->Apply(ranges);
BENCHMARK(latency<platform>)->Name("latency/platform_log")->Apply(ranges);
BENCHMARK(throughput<ours>)->Name("throughput/mcn_log")->Apply(ranges);
BENCHMARK(throughput<platform>)->Name("throughput/platform_log")->Apply(ranges);
BENCHMARK(array<mcn::numeric::log_array>)->Name("array/mcn_log_array")->Apply(ranges);
BENCHMARK(array<mcn::numeric::detail::log_array_avx2>)
    ->Name("array/mcn_log_array_avx2")
    ->Apply(ranges);

}  // namespace

BENCHMARK_MAIN();
