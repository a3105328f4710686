// power, power_array, exp_guarded and log beside the platform's pow, exp and log, on the
// same inputs in the same run: latency (each result feeds the next argument) and
// throughput (independent arguments from an array).
//
// Names are measure/impl_routine/case; impl is mcn or platform, and bench/compare pairs
// the two that share everything else.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/bench_inputs.hpp"
#include "numeric/cpu_features.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/log.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"

namespace mcn::bench {
namespace {

// Builds seeded input arrays and times one routine over them, so an mcn routine and its platform
// counterpart see the same numbers. Each registration at the end fixes a function as a template
// argument and passes an enumerator as the benchmark argument; the body casts that integer back,
// fills the inputs before timing starts, and then loops. Latency loops thread the previous result
// into the next argument, while throughput and array loops leave the calls independent. Case
// numbers therefore tie together the enumerators, the seeds and the reported names.
struct pairs {
  std::vector<double> x, y;
};

// The argument ranges of power, one per path.
enum class power_case { n2, n3, n10, n64, n1000, general, large, zero_base };

pairs make_power_inputs(power_case which) {
  pairs p{std::vector<double>(INPUTS), std::vector<double>(INPUTS)};
  // The seed depends only on the case, so each benchmark of a case rebuilds identical inputs: n2
  // seeds with 1, n3 with 7920. Reordering the enumerators changes the data as well as the case
  // numbers.
  rng g{static_cast<std::uint64_t>(which) * 7919 + 1};
  for (std::size_t i = 0; i < INPUTS; ++i) {
    double& x = p.x[i];
    double& y = p.y[i];
    switch (which) {
      case power_case::n2:
        x = g.uniform(0.5, 2.0);
        y = 2.0;
        break;
      case power_case::n3:
        x = g.uniform(0.5, 2.0);
        y = 3.0;
        break;
      case power_case::n10:
        x = g.uniform(0.5, 2.0);
        y = 10.0;
        break;
      case power_case::n64:
        x = g.uniform(0.5, 2.0);
        y = 64.0;
        break;
      case power_case::n1000:
        // Even the ends of this range stay finite and normal: 2^1000 is about 1.1e301 and 0.5^1000
        // about 9.3e-302.
        x = g.uniform(0.5, 2.0);
        y = 1000.0;
        break;
      case power_case::general:
        x = g.uniform(0.1, 10.0);
        // Whole exponents are redrawn so that none of the integer powers the other cases measure
        // slips into this one.
        do y = g.uniform(-30.0, 30.0);
        while (y == std::trunc(y));
        break;
      case power_case::large:  // |log(x)·y| up to about 600: no overflow raise
        x = g.uniform(1.0 - 1e-7, 1.0 + 1e-7);
        // With x within 1e-7 of 1, log(x) is at most about 1e-7 in size, so 6e9 gives about 600,
        // under the 709.78 or so where a double exponential overflows. The random sign exercises
        // both growing and shrinking results.
        y = (g.unit() < 0.5 ? -1.0 : 1.0) * g.uniform(3e9, 6e9);
        break;
      case power_case::zero_base:
        x = 0.0;
        // The exponent takes both signs, so std::pow yields infinity for negative y and zero for
        // positive y within the same run.
        y = g.uniform(-30.0, 30.0);
        break;
    }
  }
  return p;
}

// Plain functions of one exact signature, since the benchmark templates take a function pointer
// and std::pow is an overload set.
double ours_power(double x, double y) { return numeric::power(x, y); }
double platform_power(double x, double y) { return std::pow(x, y); }

template <double (*F)(double, double)>
void power_latency(benchmark::State& state) {
  const pairs in = make_power_inputs(static_cast<power_case>(state.range(0)));
  const std::uint64_t zero = opaque_zero();
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    r = F(chain(in.x[i], r, zero), in.y[i]);
    // Wraps round the inputs, because the library chooses the iteration count and it may exceed
    // INPUTS.
    i = (i + 1) % INPUTS;
  }
  // Keeping the last result is enough here: it depends on each earlier one through the chain.
  benchmark::DoNotOptimize(r);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <double (*F)(double, double)>
void power_throughput(benchmark::State& state) {
  const pairs in = make_power_inputs(static_cast<power_case>(state.range(0)));
  for (auto _ : state) {
    // No result feeds another call, so the processor may overlap them; each one is kept separately
    // because nothing else uses it.
    for (std::size_t i = 0; i < INPUTS; ++i) benchmark::DoNotOptimize(F(in.x[i], in.y[i]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

// The array entry and each of its variants that the processor runs, against the platform
// pow in a loop that stores into an array as well.
enum class needs { nothing, avx2, avx512 };

template <void (*F)(const double*, const double*, double*, std::size_t) noexcept,
          needs N = needs::nothing>
void array_ours(benchmark::State& state) {
  const numeric::cpu_features cpu = numeric::read_cpu_features();
  // Must come before the first call of F, as executing instructions the processor lacks would end
  // the whole run. Returning here reports the row as skipped and lets the other benchmarks
  // continue.
  if ((N == needs::avx2 && !cpu.avx2) || (N == needs::avx512 && !cpu.avx512)) {
    state.SkipWithError("the processor lacks the instruction set");
    return;
  }
  const pairs in = make_power_inputs(static_cast<power_case>(state.range(0)));
  std::vector<double> out(INPUTS);
  for (auto _ : state) {
    F(in.x.data(), in.y.data(), out.data(), INPUTS);
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the stores into out as observed, so it can't drop a pass that the
    // next one overwrites.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}
void array_platform(benchmark::State& state) {
  const pairs in = make_power_inputs(static_cast<power_case>(state.range(0)));
  std::vector<double> out(INPUTS);
  for (auto _ : state) {
    for (std::size_t i = 0; i < INPUTS; ++i) out[i] = std::pow(in.x[i], in.y[i]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

void power_cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");  // 0 n2, 1 n3, 2 n10, 3 n64, 4 n1000, 5 general, 6 large, 7 zero_base
  // The bound relies on zero_base being the last enumerator; a case added after it would not run
  // until this changes.
  for (int c = 0; c <= static_cast<int>(power_case::zero_base); ++c) b->Arg(c);
}
void array_cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");
  b->Arg(static_cast<int>(power_case::general));
  b->Arg(static_cast<int>(power_case::n10));
}

// One-argument routines: exp_guarded against exp, log against log.
enum class unary_case { exp_small, exp_wide, log_unit, log_wide };

std::vector<double> make_unary_inputs(unary_case which) {
  std::vector<double> in(INPUTS);
  rng g{static_cast<std::uint64_t>(which) * 104729 + 3};
  for (double& x : in) {
    switch (which) {
      case unary_case::exp_small:
        x = g.uniform(-1.0, 1.0);
        break;
      case unary_case::exp_wide:
        // Stays inside the finite range: e^700 is about 1e304 and e^-700 about 1e-304, both normal
        // doubles.
        x = g.uniform(-700.0, 700.0);
        break;
      case unary_case::log_unit:
        x = g.uniform(0.5, 4.0);
        break;
      case unary_case::log_wide:  // every normal binade
        // The remainder plus 1 gives an exponent field of 1 to 2046, leaving out 0 (zero and
        // subnormals) and 2047 (infinity and NaN), with the sign bit clear. A remainder of 1022
        // gives field 1023, which with an empty fraction is 1.0.
        x = std::bit_cast<double>((g.next() % 2046 + 1) << 52 | (g.next() & 0xF'FFFF'FFFF'FFFF));
        break;
    }
  }
  return in;
}

double ours_exp(double x) { return numeric::exp_guarded(x); }
double platform_exp(double x) { return std::exp(x); }
double ours_log(double x) { return numeric::log(x); }
double platform_log(double x) { return std::log(x); }

template <double (*F)(double)>
void unary_latency(benchmark::State& state) {
  const auto in = make_unary_inputs(static_cast<unary_case>(state.range(0)));
  const std::uint64_t zero = opaque_zero();
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    r = F(chain(in[i], r, zero));
    i = (i + 1) % INPUTS;
  }
  benchmark::DoNotOptimize(r);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <double (*F)(double)>
void unary_throughput(benchmark::State& state) {
  const auto in = make_unary_inputs(static_cast<unary_case>(state.range(0)));
  for (auto _ : state) {
    for (double x : in) benchmark::DoNotOptimize(F(x));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

void exp_cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");  // 0 [-1, 1], 1 [-700, 700]
  b->Arg(static_cast<int>(unary_case::exp_small));
  b->Arg(static_cast<int>(unary_case::exp_wide));
}
// Both routines share one enum, so log starts at case 2. The exp cases must stay out of this list,
// since they contain negative arguments.
void log_cases(benchmark::internal::Benchmark* b) {
  b->ArgName("case");  // 2 [0.5, 4), 3 every normal binade
  b->Arg(static_cast<int>(unary_case::log_unit));
  b->Arg(static_cast<int>(unary_case::log_wide));
}

BENCHMARK(power_latency<ours_power>)->Name("latency/mcn_power")->Apply(power_cases);
BENCHMARK(power_latency<platform_power>)->Name("latency/platform_power")->Apply(power_cases);
BENCHMARK(power_throughput<ours_power>)->Name("throughput/mcn_power")->Apply(power_cases);
BENCHMARK(power_throughput<platform_power>)->Name("throughput/platform_power")->Apply(power_cases);
// Shares its name after the impl part with platform_power_array; the rows with an instruction-set
// suffix have no platform row of the same name.
BENCHMARK(array_ours<numeric::power_array>)->Name("throughput/mcn_power_array")->Apply(array_cases);
BENCHMARK(array_ours<numeric::detail::power_array_sse2>)
    ->Name("throughput/mcn_power_array_sse2")
    ->Apply(array_cases);
BENCHMARK(array_ours<numeric::detail::power_array_avx2, needs::avx2>)
    ->Name("throughput/mcn_power_array_avx2")
    ->Apply(array_cases);
BENCHMARK(array_ours<numeric::detail::power_array_avx512, needs::avx512>)
    ->Name("throughput/mcn_power_array_avx512")
    ->Apply(array_cases);
BENCHMARK(array_platform)->Name("throughput/platform_power_array")->Apply(array_cases);
BENCHMARK(unary_latency<ours_exp>)->Name("latency/mcn_exp")->Apply(exp_cases);
BENCHMARK(unary_latency<platform_exp>)->Name("latency/platform_exp")->Apply(exp_cases);
BENCHMARK(unary_throughput<ours_exp>)->Name("throughput/mcn_exp")->Apply(exp_cases);
BENCHMARK(unary_throughput<platform_exp>)->Name("throughput/platform_exp")->Apply(exp_cases);
// The suffix keeps these rows apart from log_bench's latency/mcn_log, which times log_positive
// rather than numeric::log.
BENCHMARK(unary_latency<ours_log>)->Name("latency/mcn_log_binding")->Apply(log_cases);
BENCHMARK(unary_latency<platform_log>)->Name("latency/platform_log_binding")->Apply(log_cases);
BENCHMARK(unary_throughput<ours_log>)->Name("throughput/mcn_log_binding")->Apply(log_cases);
BENCHMARK(unary_throughput<platform_log>)
    ->Name("throughput/platform_log_binding")
    ->Apply(log_cases);

}  // namespace
}  // namespace mcn::bench

// Stands outside the namespaces because it defines the program's main.
BENCHMARK_MAIN();
