// SPDX-License-Identifier: MIT
// mcn eval throughput: lines per second through the same session the tool runs, on a file
// of power requests, one of log requests, and a mixed file of every command, comments and
// a malformed line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "support/random.hpp"
#include "tools/eval_run.hpp"

namespace {

constexpr int LINES = 10000;

std::string hex_double(double d) {
  char buf[32];
  std::uint64_t bits;
  static_assert(sizeof bits == sizeof d);
  __builtin_memcpy(&bits, &d, sizeof d);
  std::snprintf(buf, sizeof buf, "0x%016llx", static_cast<unsigned long long>(bits));
  return buf;
}

// General-path power requests with bit-pattern arguments, the form test rows use.
std::string power_file() {
  mcn::test::splitmix64 gen{4471};
  std::string text;
  for (int i = 0; i < LINES; ++i) {
    const double base = gen.uniform(0.01, 50);
    text += "power " + hex_double(base) + " " + hex_double(gen.uniform(-30, 30)) + "\n";
  }
  return text;
}

// log requests of positive arguments from every binade, as bit patterns.
std::string log_file() {
  mcn::test::splitmix64 gen{4471};
  constexpr std::uint64_t POSITIVE_FINITE = 0x7FEF'FFFF'FFFF'FFFF;  // clears the sign and inf
  std::string text;
  char line[32];
  for (int i = 0; i < LINES; ++i) {
    std::snprintf(line, sizeof line, "log 0x%016llx\n",
                  static_cast<unsigned long long>(gen.next() & POSITIVE_FINITE));
    text += line;
  }
  return text;
}

// Every command in turn, decimal and hex forms, mode switches, raises and hook calls.
std::string mixed_file() {
  const char* const rows[] = {
      "power 2.5 -1.75",
      "power 0x4000000000000000 0x3fe0000000000000",
      "power -2 0.5",
      "# a comment",
      "exp_guarded 0x1.8p3",
      "scale_by_pow2 1.5 -20",
      "log 12345.678",
      "log 0",
      "mode 1",
      "log -1 42",
      "error 4 f 0x00000000 0x00000000 0xff800000 0x3f800000",
      "mode 3",
      "error 15 d 0xc090000000000000 0xc090000000000000 0x0000000000000001",
      "power 0x3ff0 1",
  };
  std::string text;
  for (int i = 0; i < LINES; ++i)
    text += std::string(rows[static_cast<std::size_t>(i) % std::size(rows)]) + "\n";
  return text;
}

void run_lines(benchmark::State& state, const std::string& text) {
  mcn::tools::eval::out_buffer out;
  for (auto _ : state) {
    mcn::tools::eval::reset_mode();
    mcn::tools::eval::session s(false);
    s.feed(text, out);
    benchmark::DoNotOptimize(out.view().data());
    out.clear();
  }
  state.SetItemsProcessed(state.iterations() * LINES);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_EvalPowerLines(benchmark::State& state) { run_lines(state, power_file()); }
void BM_EvalLogLines(benchmark::State& state) { run_lines(state, log_file()); }
void BM_EvalMixedLines(benchmark::State& state) { run_lines(state, mixed_file()); }

// The parser alone, to tell its share from the routines'.
void parse_lines(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t nl = text.find('\n', at);
      auto p = mcn::tools::eval::parse_line(std::string_view(text).substr(at, nl - at));
      benchmark::DoNotOptimize(p);
      at = nl + 1;
    }
  }
  state.SetItemsProcessed(state.iterations() * LINES);
}

void BM_ParsePowerLines(benchmark::State& state) { parse_lines(state, power_file()); }
void BM_ParseMixedLines(benchmark::State& state) { parse_lines(state, mixed_file()); }

BENCHMARK(BM_EvalPowerLines);
BENCHMARK(BM_EvalLogLines);
BENCHMARK(BM_EvalMixedLines);
BENCHMARK(BM_ParsePowerLines);
BENCHMARK(BM_ParseMixedLines);

}  // namespace

BENCHMARK_MAIN();
