// SPDX-License-Identifier: MIT
// Our routines beside the platform's math library (glibc), its vector library (libmvec) and
// SLEEF, all in this one process, on the same input arrays and in the same loops. bench/compare.py
// runs it with repetitions in random order, so every implementation sees the same machine
// state, and pairs the minima. For a quick look while working on one routine, run it alone
// with a filter: `compare_bench --benchmark_filter='/log/(mcn|glibc)/'`.
//
//   latency      each result feeds the next argument (`chain`), the same trick for everyone
//   throughput   independent arguments from the arrays; array routines write an output
//                array and count ns per element
//
// Implementations named mcn_ftz_daz are ours run by a caller that keeps flush-to-zero and
// denormals-are-zero set, as audio and graphics programs do: the routines then compute in
// the default modes, which costs them the switch.
//
// Benchmark names are measure/routine/implementation/input set. Implementations whose name
// starts with "mcn" are ours; the others are the anchors they are compared with. What each
// name means is written into the run's context (routine/..., impl/..., case/...), so the
// report takes its labels from here.
#include <benchmark/benchmark.h>
#include <sleef.h>
#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_inputs.hpp"
#include "bench/compare_counts.hpp"
#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "matherror/math_error_support.hpp"
#include "module/exports.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/log_positive.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "platform/exception_handler.hpp"
#include "tools/host_memory.hpp"

namespace mcn::bench {
namespace {

// ---------------------------------------------------------------------------------------
// Input sets: made once, before any benchmark runs, and shared by every implementation.

struct alignas(64) values {
  // 32 KiB per array. The 64-byte alignment starts each array on a cache line, so full-width
  // AVX-512 loads from it do not straddle two lines.
  double v[INPUTS];
};

// Owns its arrays and, through unique_ptr, can be moved but not copied. y is null for one-argument
// routines, so only the two-argument loops may read it.
struct input_set {
  const char* slug;  // in benchmark names
  const char* text;  // in the report
  std::unique_ptr<values> x, y;
};

// The same seed and maker give the same array on each run, because the generator starts fresh here
// and is used in index order.
std::unique_ptr<values> filled(std::uint64_t seed, double (*make)(rng&)) {
  auto a = std::make_unique<values>();
  rng g{seed};
  for (double& v : a->v) v = make(g);
  return a;
}

double unit_half_to_two(rng& g) { return g.uniform(0.5, 2.0); }
template <int N>
double whole(rng&) {
  // The exponent is a template argument so that each fixed n becomes a plain function that fits
  // set_recipe: whole<10> fills y with 10.0 and ignores the generator.
  return N;
}
double general_base(rng& g) { return g.uniform(0.1, 10.0); }
double general_exponent(rng& g) {
  double y;
  // Whole values are drawn again, because they would belong to the whole-number sets and blur what
  // this one measures.
  do y = g.uniform(-30.0, 30.0);
  while (y == std::trunc(y));
  return y;
}
// |log(x)·y| stays below about 600: the large-exponent path without an overflow raise.
double large_base(rng& g) { return g.uniform(1.0 - 1e-7, 1.0 + 1e-7); }
// Each magnitude is above 2^31 - 1, so no exponent here fits a signed 32-bit integer. The sign is
// drawn apart from the size.
double large_exponent(rng& g) { return (g.coin() ? -1.0 : 1.0) * g.uniform(3e9, 6e9); }
double zero(rng&) { return 0.0; }
// Both signs occur, so with a zero base the set asks for 0 raised to positive powers as well as
// for the pole at negative ones.
double any_exponent(rng& g) { return g.uniform(-30.0, 30.0); }

double every_binade(rng& g) {
  // The exponent field is drawn from 1 to 2046, leaving out zeros, subnormals, infinities and NaN;
  // the sign bit is clear, so the logarithm is always defined.
  return std::bit_cast<double>((g.next() % 2046 + 1) << 52 | (g.next() & 0xF'FFFF'FFFF'FFFF));
}
double half_to_four(rng& g) { return g.uniform(0.5, 4.0); }
double near_one(rng& g) { return g.uniform(1.0 - 0x1p-6, 1.0 + 0x1p-6); }
// The lowest bit is forced on, so zero, which would take the log-of-zero route, cannot occur.
double subnormal(rng& g) { return std::bit_cast<double>((g.next() & 0xF'FFFF'FFFF'FFFF) | 1); }
double exp_small(rng& g) { return g.uniform(-1.0, 1.0); }
double exp_wide(rng& g) { return g.uniform(-700.0, 700.0); }

// A recipe is only constants and function pointers, so the tables can be constexpr; make_sets
// turns each into arrays. The slug ends up in benchmark names and context keys and must be unique
// within its table.
struct set_recipe {
  const char* slug;
  const char* text;
  double (*x)(rng&);
  double (*y)(rng&);  // nullptr for one-argument routines
};

constexpr set_recipe POWER_SETS[] = {
    {"n2", "whole-number n = 2, x in [0.5, 2]", unit_half_to_two, whole<2>},
    {"n3", "whole-number n = 3", unit_half_to_two, whole<3>},
    {"n10", "whole-number n = 10", unit_half_to_two, whole<10>},
    {"n64", "whole-number n = 64", unit_half_to_two, whole<64>},
    {"n1000", "whole-number n = 1000", unit_half_to_two, whole<1000>},
    {"general", "general path, x in [0.1, 10], y in [-30, 30]", general_base, general_exponent},
    {"large", "large exponent, |y| in [3e9, 6e9], x near 1", large_base, large_exponent},
    {"zero_base", "zero base, y in [-30, 30]", zero, any_exponent},
};
// The sets the array routines run on: the general path and two of the others.
constexpr const char* POWER_ARRAY_SETS[] = {"general", "n10", "large"};
constexpr set_recipe LOG_SETS[] = {
    {"wide", "every normal binade", every_binade, nullptr},
    {"unit", "x in [0.5, 4)", half_to_four, nullptr},
    {"near_one", "x in 1 +- 2^-6", near_one, nullptr},
    {"subnormal", "subnormal x", subnormal, nullptr},
};
constexpr set_recipe EXP_SETS[] = {
    {"small", "x in [-1, 1]", exp_small, nullptr},
    {"wide", "x in [-700, 700]", exp_wide, nullptr},
};

std::vector<input_set> make_sets(const set_recipe* begin, const set_recipe* end,
                                 std::uint64_t seed) {
  std::vector<input_set> sets;
  // Each set uses up two seeds, one for x and one for y, even if it has no y. The second power
  // set, n3, gets 7921 and 7922. Inserting a recipe therefore changes the inputs of those after
  // it.
  for (const set_recipe* r = begin; r != end; ++r, seed += 2) {
    sets.push_back({r->slug, r->text, filled(seed, r->x),
                    r->y ? filled(seed + 1, r->y) : std::unique_ptr<values>{}});
  }
  return sets;
}

// The arrays routines write into, shared too.
values output{};

// ---------------------------------------------------------------------------------------
// The loops. One shape per measure, instantiated for every implementation.

template <double (*F)(double, double)>
void latency(benchmark::State& state, const input_set& in) {
  const double* x = in.x->v;
  const double* y = in.y->v;
  // Taken once, outside the timed loop. The compiler must assume it could be any value, so it
  // cannot drop the link to the previous result.
  const std::uint64_t z = opaque_zero();
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    // The previous result enters as masked bits, not by arithmetic, so an infinity or NaN from one
    // call cannot spoil the next argument.
    r = F(chain(x[i], r, z), y[i]);
    i = (i + 1) % INPUTS;
  }
  // Without a use of the last result, the whole chain of calls could be removed as dead code.
  benchmark::DoNotOptimize(r);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Callers write latency<F> for both kinds of routine: the overload whose parameter type does not
// fit F drops out, so the type of F alone selects the loop. The same holds for throughput and
// scalar_loop.
template <double (*F)(double)>
void latency(benchmark::State& state, const input_set& in) {
  const double* x = in.x->v;
  const std::uint64_t z = opaque_zero();
  double r = 0.0;
  std::size_t i = 0;
  for (auto _ : state) {
    r = F(chain(x[i], r, z));
    i = (i + 1) % INPUTS;
  }
  benchmark::DoNotOptimize(r);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

template <double (*F)(double, double)>
void throughput(benchmark::State& state, const input_set& in) {
  const double* x = in.x->v;
  const double* y = in.y->v;
  for (auto _ : state) {
    // No call depends on another, so the processor may overlap them. Passing each result to
    // DoNotOptimize keeps every call without storing to an array.
    for (std::size_t i = 0; i < INPUTS; ++i) benchmark::DoNotOptimize(F(x[i], y[i]));
  }
  // One iteration covers the whole array, so items are iterations times 4096 and the rate is per
  // call, as in latency.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

template <double (*F)(double)>
void throughput(benchmark::State& state, const input_set& in) {
  const double* x = in.x->v;
  for (auto _ : state) {
    for (std::size_t i = 0; i < INPUTS; ++i) benchmark::DoNotOptimize(F(x[i]));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}

// An array routine, or a scalar one in a loop that stores into the same output array.
void array_run(benchmark::State& state, const input_set& in, binary_array f) {
  for (auto _ : state) {
    f(in.x->v, in.y->v, output.v, INPUTS);
    benchmark::DoNotOptimize(output.v);
    // Tells the compiler that memory may be read here, so the stores into output must really
    // happen on each pass.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}
void array_run(benchmark::State& state, const input_set& in, unary_array f) {
  for (auto _ : state) {
    f(in.x->v, output.v, INPUTS);
    benchmark::DoNotOptimize(output.v);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(INPUTS));
}
// Gives a scalar routine the shape of an array routine, so that array_run can time it with the
// same stores and the same call overhead.
template <double (*F)(double, double)>
void scalar_loop(const double* x, const double* y, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = F(x[i], y[i]);
}
template <double (*F)(double)>
void scalar_loop(const double* x, double* out, std::size_t n) noexcept {
  for (std::size_t i = 0; i < n; ++i) out[i] = F(x[i]);
}

// ---------------------------------------------------------------------------------------
// The implementations.

double mcn_power(double x, double y) { return numeric::power(x, y); }
// These wrappers give each library function one plain signature, which lets it serve as a template
// argument. The leading :: names the global C function.
double glibc_pow(double x, double y) { return ::pow(x, y); }
double sleef_pow(double x, double y) { return Sleef_pow_u10(x, y); }
double mcn_log(double x) { return numeric::log(x); }
// This and the next one call a single variant directly instead of going through numeric::log. They
// are meant for positive arguments, which all the log sets hold.
double mcn_log_portable(double x) { return numeric::detail::log_positive_portable(x); }
double mcn_log_fma(double x) { return numeric::detail::log_positive_fma(x); }
double glibc_log(double x) { return ::log(x); }
double sleef_log(double x) { return Sleef_log_u10(x); }
double mcn_exp(double x) { return numeric::exp_guarded(x); }
double glibc_exp(double x) { return ::exp(x); }
double sleef_exp(double x) { return Sleef_exp_u10(x); }

// Context is printed with the run's header, so every description has to be added before the
// benchmarks run.
void describe(const std::string& key, const std::string& text) {
  benchmark::AddCustomContext(key, text);
}

// For example latency/power/mcn/n10. The parts match the context keys: routine/power, impl/mcn and
// case/power/n10.
std::string name(const char* measure, const char* routine, const char* impl, const input_set& in) {
  return std::string(measure) + "/" + routine + "/" + impl + "/" + in.slug;
}

// The lambdas keep a reference to each set and run much later, so the vector must outlive the run
// and must not grow after registration.
template <auto F>
void scalar_pair(const char* routine, const char* impl, const std::vector<input_set>& sets) {
  for (const input_set& in : sets) {
    benchmark::RegisterBenchmark(name("latency", routine, impl, in).c_str(),
                                 [&in](benchmark::State& s) { latency<F>(s, in); });
    benchmark::RegisterBenchmark(name("throughput", routine, impl, in).c_str(),
                                 [&in](benchmark::State& s) { throughput<F>(s, in); });
  }
}

using set_list = std::vector<const input_set*>;

// Holds pointers into sets, which stays the owner.
set_list all_of(const std::vector<input_set>& sets) {
  set_list list;
  for (const input_set& in : sets) list.push_back(&in);
  return list;
}
template <std::size_t N>
set_list pick(const std::vector<input_set>& sets, const char* const (&slugs)[N]) {
  set_list list;
  // The result follows the order of slugs, not of sets. A slug that matches no set adds nothing
  // and gives no message, so renaming a set means changing the list of slugs too.
  for (const char* slug : slugs)
    for (const input_set& in : sets)
      if (std::string_view(in.slug) == slug) list.push_back(&in);
  return list;
}

// The measurement with FTZ and DAZ set in MXCSR for its whole run.
inline constexpr unsigned MXCSR_FTZ_DAZ = 0x8040;
template <class Fn>
void with_ftz_daz(benchmark::State& state, Fn fn) {
  // 0x8040 is bit 15, flush-to-zero, and bit 6, denormals-are-zero. They are added to the current
  // value, so rounding mode and exception masks stay as they were. The register is set outside the
  // timed loop, and restoring it keeps the modes from leaking into the benchmarks that follow on
  // this thread.
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | MXCSR_FTZ_DAZ);
  fn(state);
  _mm_setcsr(saved);
}

// Registers the same two loops as scalar_pair, under the fixed name mcn_ftz_daz, so the difference
// between the two names is what the modes cost.
template <auto F>
void scalar_pair_ftz_daz(const char* routine, const std::vector<input_set>& sets) {
  for (const input_set& in : sets) {
    benchmark::RegisterBenchmark(
        name("latency", routine, "mcn_ftz_daz", in).c_str(), [&in](benchmark::State& s) {
          with_ftz_daz(s, [&in](benchmark::State& t) { latency<F>(t, in); });
        });
    benchmark::RegisterBenchmark(
        name("throughput", routine, "mcn_ftz_daz", in).c_str(), [&in](benchmark::State& s) {
          with_ftz_daz(s, [&in](benchmark::State& t) { throughput<F>(t, in); });
        });
  }
}

template <class Fn>
void array_ftz_daz(const char* routine, const set_list& sets, Fn f) {
  for (const input_set* in : sets) {
    benchmark::RegisterBenchmark(
        name("throughput", routine, "mcn_ftz_daz", *in).c_str(), [in, f](benchmark::State& s) {
          with_ftz_daz(s, [in, f](benchmark::State& t) { array_run(t, *in, f); });
        });
  }
}

template <class Fn>
void array_one(const char* routine, const char* impl, const set_list& sets, Fn f) {
  for (const input_set* in : sets) {
    // Captures the set pointer and the function by value: the list is a local of the registering
    // function and is gone when the benchmark runs, while the set it points to is still there.
    benchmark::RegisterBenchmark(name("throughput", routine, impl, *in).c_str(),
                                 [in, f](benchmark::State& s) { array_run(s, *in, f); });
  }
}

void describe_sets(const char* routine, const std::vector<input_set>& sets) {
  for (const input_set& in : sets)
    describe(std::string("case/") + routine + "/" + in.slug, in.text);
}

void register_power(const std::vector<input_set>& sets) {
  describe("routine/power", "scalar, ns per call");
  describe_sets("power", sets);
  scalar_pair<mcn_power>("power", "mcn", sets);
  scalar_pair_ftz_daz<mcn_power>("power", sets);
  scalar_pair<glibc_pow>("power", "glibc", sets);
  // Both branches register under the name sleef, so reports always have one scalar SLEEF entry,
  // taken from the FMA wrapper where the processor allows it.
  if (has_fma())
    scalar_pair<sleef_pow_fma>("power", "sleef", sets);
  else
    scalar_pair<sleef_pow>("power", "sleef", sets);

  describe("routine/power_array", "over arrays, ns per element");
  describe_sets("power_array", sets);
  const set_list on = pick(sets, POWER_ARRAY_SETS);
  array_one("power_array", "mcn", on, binary_array{numeric::power_array});
  array_ftz_daz("power_array", on, binary_array{numeric::power_array});
  // Needs no check, since SSE2 is part of every x86-64 processor.
  array_one("power_array", "mcn_sse2", on, binary_array{numeric::detail::power_array_sse2});
  // The wider variants must stay behind these checks: running an instruction the processor lacks
  // would end the whole run with an illegal-instruction signal.
  if (has_avx2())
    array_one("power_array", "mcn_avx2", on, binary_array{numeric::detail::power_array_avx2});
  if (has_avx512())
    array_one("power_array", "mcn_avx512", on, binary_array{numeric::detail::power_array_avx512});
  array_one("power_array", "glibc_loop", on, binary_array{scalar_loop<glibc_pow>});
  array_one("power_array", "libmvec_sse2", on, binary_array{libmvec_pow_sse2});
  array_one("power_array", "sleef_sse2", on, binary_array{sleef_pow_sse2});
  if (has_avx2()) {
    array_one("power_array", "libmvec_avx2", on, binary_array{libmvec_pow_avx2});
    array_one("power_array", "sleef_avx2", on, binary_array{sleef_pow_avx2});
  }
  if (has_avx512()) {
    array_one("power_array", "libmvec_avx512", on, binary_array{libmvec_pow_avx512});
    array_one("power_array", "sleef_avx512", on, binary_array{sleef_pow_avx512});
  }
}

void register_log(const std::vector<input_set>& sets) {
  describe("routine/log", "scalar, ns per call");
  describe_sets("log", sets);
  scalar_pair<mcn_log>("log", "mcn", sets);
  scalar_pair_ftz_daz<mcn_log>("log", sets);
  scalar_pair<mcn_log_portable>("log", "mcn_portable", sets);
  if (has_fma()) scalar_pair<mcn_log_fma>("log", "mcn_fma", sets);
  scalar_pair<glibc_log>("log", "glibc", sets);
  if (has_fma())
    scalar_pair<sleef_log_fma>("log", "sleef", sets);
  else
    scalar_pair<sleef_log>("log", "sleef", sets);

  // Over arrays: ours is log_array as chosen at run time, and its SSE2, AVX2 and AVX-512
  // variants.
  describe("routine/log_array", "over arrays, ns per element");
  describe_sets("log_array", sets);
  // The array routines run on every log set, unlike power_array, which uses a chosen few.
  const set_list on = all_of(sets);
  array_one("log_array", "mcn", on, unary_array{numeric::log_array});
  array_ftz_daz("log_array", on, unary_array{numeric::log_array});
  array_one("log_array", "mcn_sse2", on, unary_array{numeric::detail::log_array_sse2});
  // Asks for FMA as well as AVX2, because this kernel's quick stage uses fused operations; the
  // AVX2 power kernel above is registered on AVX2 alone.
  if (has_avx2() && has_fma())
    array_one("log_array", "mcn_avx2", on, unary_array{numeric::detail::log_array_avx2});
  if (has_avx512() && has_fma())
    array_one("log_array", "mcn_avx512", on, unary_array{numeric::detail::log_array_avx512});
  array_one("log_array", "glibc_loop", on, unary_array{scalar_loop<glibc_log>});
  array_one("log_array", "libmvec_sse2", on, unary_array{libmvec_log_sse2});
  array_one("log_array", "sleef_sse2", on, unary_array{sleef_log_sse2});
  if (has_avx2()) {
    array_one("log_array", "libmvec_avx2", on, unary_array{libmvec_log_avx2});
    array_one("log_array", "sleef_avx2", on, unary_array{sleef_log_avx2});
  }
  if (has_avx512()) {
    array_one("log_array", "libmvec_avx512", on, unary_array{libmvec_log_avx512});
    array_one("log_array", "sleef_avx512", on, unary_array{sleef_log_avx512});
  }
}

void register_exp(const std::vector<input_set>& sets) {
  describe("routine/exp_guarded", "scalar, ns per call");
  describe_sets("exp_guarded", sets);
  scalar_pair<mcn_exp>("exp_guarded", "mcn", sets);
  scalar_pair_ftz_daz<mcn_exp>("exp_guarded", sets);
  scalar_pair<glibc_exp>("exp_guarded", "glibc", sets);
  if (has_fma())
    scalar_pair<sleef_exp_fma>("exp_guarded", "sleef", sets);
  else
    scalar_pair<sleef_exp>("exp_guarded", "sleef", sets);
}

// ---------------------------------------------------------------------------------------
// The floor: this machine's throughput of each vector operation at each width, measured in
// the same run, and the operations per lane of the array kernels' main paths. bench/compare.py
// turns them into the least time per element the adders, multipliers and dividers allow.

constexpr std::size_t OP_STEPS = 1000;

// Each step counts as one operation on each of the chains, so the reported time is per vector
// operation, whatever its number of lanes.
void op_run(benchmark::State& state, op_loop f) {
  for (auto _ : state) f(OP_STEPS);
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(OP_STEPS * THROUGHPUT_CHAINS));
}

std::string counts_text(const op_counts& c) {
  return "add " + std::to_string(c.add) + ", mul " + std::to_string(c.mul) + ", div " +
         std::to_string(c.div) + ", fma " + std::to_string(c.fma);
}

void register_floor() {
  describe("routine/floor", "one vector operation, ns per operation");
  struct op_case {
    const char* width;
    const char* op;
    op_loop f;
    bool runs;
  };
  const op_case ops[] = {
      {"sse2", "add", adds_sse2, true},
      {"sse2", "mul", muls_sse2, true},
      {"sse2", "div", divs_sse2, true},
      {"avx2", "add", adds_avx2, has_avx2()},
      {"avx2", "mul", muls_avx2, has_avx2()},
      {"avx2", "div", divs_avx2, has_avx2()},
      {"avx2", "fma", fmas_avx2, has_avx2() && has_fma()},
      {"avx512", "add", adds_avx512, has_avx512()},
      {"avx512", "mul", muls_avx512, has_avx512()},
      {"avx512", "div", divs_avx512, has_avx512()},
      {"avx512", "fma", fmas_avx512, has_avx512()},
  };
  for (const op_case& o : ops) {
    if (!o.runs) continue;
    const op_loop f = o.f;
    benchmark::RegisterBenchmark((std::string("throughput/floor/") + o.width + "/" + o.op).c_str(),
                                 [f](benchmark::State& s) { op_run(s, f); });
  }
  // What each variant's kernel issues on its main path (compare_counts_<isa>.cpp).
  for (const kernel_counts& k : array_kernel_counts()) {
    const std::string impl = std::string("mcn_") + k.variant;
    describe("ops/power_array/general/" + impl, counts_text(k.power_general));
    for (const char* c : {"wide", "unit", "near_one"})
      describe(std::string("ops/log_array/") + c + "/" + impl, counts_text(k.log_quick));
  }
}

// ---------------------------------------------------------------------------------------
// math_error_support in each mode beside a plain indirect call that stores a substitute, on
// the log-of-zero report (tag 2). Modes: silent (-1); exception (3) with a handler that
// continues; result (2); record (0), which fills the record and hands it through the
// call-out thunk to a host entry. Each run restores the mode and the handler it found.

constexpr std::uint32_t TAG_LOG_ZERO = 2;
// The value of log(0), used as the substitute result in the reports.
constexpr double NEG_INF = -__builtin_inf();

struct mode_case {
  const char* slug;
  const char* text;
  std::int32_t mode;
};
constexpr mode_case MODES[] = {
    {"silent", "silent", -1},
    {"exception", "exception, handler continues", 3},
    {"result", "result", 2},
    {"record", "record, through the thunk to a host entry", 0},
};

std::int64_t callouts = 0;
extern "C" int compare_host_entry(void* record) {
  benchmark::DoNotOptimize(record);
  ++callouts;
  return 1;
}
// Static, because mcn_main is handed the address of its context and mode_scope does not undo that
// link; it has to stay valid between benchmarks.
tools::host_memory host{};

// Accepts every exception code and lets execution go on, so that exception mode returns to the
// timed loop.
platform::exception_disposition continue_raise(std::uint32_t) noexcept {
  return platform::exception_disposition::continue_execution;
}

using report_fn = void (*)(const void*, const void*, void*, std::uint32_t) noexcept;

// The baseline: what the cheapest possible error report costs, one indirect call that stores
// the substitute.
void plain_report(const void*, const void*, void* result, std::uint32_t) noexcept {
  *static_cast<double*>(result) = NEG_INF;
}
// The pointers are volatile, so the compiler cannot know the target and turn the call into a
// direct or inlined one. Ours goes through the same kind of pointer, so both sides pay for one
// indirect call.
report_fn volatile plain_target = &plain_report;
report_fn volatile ours_target = &math_error_support;

// Holds the reporting mode and the exception handler for one benchmark. The old values are saved
// as the members are initialised, before anything is changed, and the destructor puts them back,
// so the order of benchmarks does not matter.
class mode_scope {
 public:
  explicit mode_scope(std::int32_t mode)
      : saved_mode_(matherror::lib_version_mode),
        saved_handler_(platform::set_exception_handler(&continue_raise)) {
    host.link(reinterpret_cast<void*>(&compare_host_entry));
    mcn_main(&host.context, 0);
    callouts = 0;
    // Set last, after the host has been linked and mcn_main has run, so this is the mode in force
    // when timing starts.
    matherror::lib_version_mode = mode;
  }
  ~mode_scope() {
    matherror::lib_version_mode = saved_mode_;
    platform::set_exception_handler(saved_handler_);
  }
  // A copy would restore the saved values a second time, at the end of its own life.
  mode_scope(const mode_scope&) = delete;
  mode_scope& operator=(const mode_scope&) = delete;

 private:
  std::int32_t saved_mode_;
  platform::exception_handler saved_handler_;
};

void report_latency(benchmark::State& state, const mode_case& m, report_fn volatile& target) {
  const mode_scope scope(m.mode);
  // The volatile pointer is read once, before the loop, so the timed part holds the call but not
  // the load.
  const report_fn f = target;
  const std::uint64_t z = opaque_zero();
  double r = NEG_INF;
  for (auto _ : state) {
    // The argument must be formed before r is reset on the next line. It is always 0.0, but its
    // bits wait for what the last report left in r; the other order would cut that dependency.
    double arg = chain(0.0, r, z);
    r = NEG_INF;
    f(&arg, &arg, &r, TAG_LOG_ZERO);
  }
  benchmark::DoNotOptimize(r);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void report_throughput(benchmark::State& state, const mode_case& m, report_fn volatile& target) {
  const mode_scope scope(m.mode);
  const report_fn f = target;
  constexpr std::size_t REPORTS = 256;
  double args[REPORTS] = {};
  double results[REPORTS];
  for (auto _ : state) {
    for (std::size_t i = 0; i < REPORTS; ++i) {
      // Each report starts from the same stored value, whatever the mode then does with the
      // result.
      results[i] = NEG_INF;
      f(&args[i], &args[i], &results[i], TAG_LOG_ZERO);
    }
    benchmark::DoNotOptimize(results);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(REPORTS));
}

// Points to the volatile pointer rather than holding the function itself, so that the target is
// still read at run time.
struct reporter {
  const char* impl;
  report_fn volatile* target;
};
const reporter REPORTERS[] = {{"mcn", &ours_target}, {"indirect_call", &plain_target}};

void register_math_error() {
  describe("routine/math_error_support", "one log-of-zero report, ns per call");
  for (const mode_case& m : MODES) {
    describe(std::string("case/math_error_support/") + m.slug, m.text);
    // Four modes, two reporters and two measures make 16 benchmarks. The plain call is also run
    // once per mode, in the same set-up as ours, so each mode has its own baseline.
    for (const reporter& r : REPORTERS) {
      const std::string tail = std::string("/math_error_support/") + r.impl + "/" + m.slug;
      report_fn volatile* target = r.target;
      // Capturing m by reference is fine here because MODES is static; target is a copy of a
      // pointer to a static variable.
      benchmark::RegisterBenchmark(("latency" + tail).c_str(), [&m, target](benchmark::State& s) {
        report_latency(s, m, *target);
      });
      benchmark::RegisterBenchmark(
          ("throughput" + tail).c_str(),
          [&m, target](benchmark::State& s) { report_throughput(s, m, *target); });
    }
  }
}

// The keys must match the implementation names used at registration. They are written whatever the
// processor supports, so a run can carry labels for variants it did not measure.
void describe_implementations() {
  describe("impl/mcn", "ours");
  describe("impl/mcn_ftz_daz", "ours, caller with FTZ and DAZ set");
  describe("impl/mcn_sse2", "ours, SSE2");
  describe("impl/mcn_avx2", "ours, AVX2");
  describe("impl/mcn_avx512", "ours, AVX-512");
  describe("impl/mcn_loop", "ours, scalar in a loop");
  describe("impl/mcn_portable", "ours, portable");
  describe("impl/mcn_fma", "ours, FMA");
  describe("impl/glibc", "glibc");
  describe("impl/glibc_loop", "glibc scalar in a loop");
  describe("impl/sleef", "SLEEF u10");
  describe("impl/libmvec_sse2", "libmvec SSE2");
  describe("impl/libmvec_avx2", "libmvec AVX2");
  describe("impl/libmvec_avx512", "libmvec AVX-512");
  describe("impl/sleef_sse2", "SLEEF u10 SSE2");
  describe("impl/sleef_avx2", "SLEEF u10 AVX2");
  describe("impl/sleef_avx512", "SLEEF u10 AVX-512");
  describe("impl/indirect_call", "plain indirect call");
}

}  // namespace
}  // namespace mcn::bench

int main(int argc, char** argv) {
  using namespace mcn::bench;
  // Must come first: it takes the library's own flags out of argv, and whatever is left is then
  // rejected, so a mistyped flag stops the program before any inputs are made.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The sets live until the end of main: the registered benchmarks refer to them.
  const auto power_sets = make_sets(std::begin(POWER_SETS), std::end(POWER_SETS), 7919);
  // Each family starts from a seed far from the others, so no two sets share a random stream.
  const auto log_sets = make_sets(std::begin(LOG_SETS), std::end(LOG_SETS), 104729);
  const auto exp_sets = make_sets(std::begin(EXP_SETS), std::end(EXP_SETS), 1299709);
  describe_implementations();
  register_power(power_sets);
  register_log(log_sets);
  register_exp(exp_sets);
  register_math_error();
  register_floor();
  // Everything above only registers work and labels; all timing happens in this call, while the
  // sets are still alive.
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
