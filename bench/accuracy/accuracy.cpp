// SPDX-License-Identifier: MIT
// Measures the error of power (per path and region), exp_guarded and log against MPFR, in
// units in the last place of the exact result, and writes a summary and histograms.
//
// Usage: mcn_accuracy OUT_DIR [INPUTS_PER_REGION]
// Writes OUT_DIR/summary.tsv (one line per region) and OUT_DIR/hist_<id>.tsv (bin start, bin
// end, count). Inputs are deterministic: each region has its own seeded generator.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "numeric/exp_guarded.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log.hpp"
#include "numeric/power.hpp"
#include "support/mpfr_reference.hpp"
#include "support/random.hpp"

namespace {

// Runs each region's generated inputs through one of our routines and the MPFR reference, and
// gathers error statistics per region. The region's index ties everything together: it picks the
// inputs, the seed, the routine and the slot in the results vector. One thread measures each
// region and writes only its own slot, so no locking is needed. After all threads are joined, the
// main thread alone writes the summary and then a histogram per region.
enum class fn { power, exp, log };

// The id selects the generator branch in input() and names the histogram file, so both must agree
// on its spelling: an id that matches no branch gets subnormal inputs. path and text only label
// the summary.
struct region {
  const char* id;
  fn routine;
  const char* path;
  const char* text;
};

// The regions, in report order. The generator below gives each one its inputs.
const region regions[] = {
    {"power_general_unit", fn::power, "general", "x in [0.5, 2], y in [-30, 30]"},
    {"power_general_bench", fn::power, "general", "x in [0.1, 10], y in [-30, 30]"},
    {"power_general_wide", fn::power, "general",
     "x log-uniform over all normal binades, |y log2 x| < 1000"},
    {"power_general_high", fn::power, "general", "results near overflow: y log2 x in [1000, 1024)"},
    {"power_general_subnormal", fn::power, "general",
     "subnormal results: y log2 x in [-1074, -1022]"},
    {"power_whole_small", fn::power, "whole number", "n in [2, 64], x in [0.5, 2]"},
    {"power_whole_medium", fn::power, "whole number", "n in [65, 10^4], |n log2 x| < 1000"},
    {"power_whole_large", fn::power, "whole number", "n in [10^4, 2^31 - 1], |n log2 x| < 1000"},
    {"power_whole_negative", fn::power, "whole number",
     "n in [-(2^31 - 1), -2], |n log2 x| < 1000"},
    {"power_large_exponent", fn::power, "large exponent", "|y| in [2^31, 2^40], |y ln x| < 700"},
    {"exp_guarded_unit", fn::exp, "exp_guarded", "x in [-1, 1]"},
    {"exp_guarded_mid", fn::exp, "exp_guarded", "x in [-30, 30]"},
    {"exp_guarded_wide", fn::exp, "exp_guarded", "x in [-708.39, 709.78]"},
    {"log_unit", fn::log, "log", "x in [0.5, 4)"},
    {"log_near_one", fn::log, "log", "x in 1 +- 2^-6"},
    {"log_wide", fn::log, "log", "x over all normal binades"},
    {"log_subnormal", fn::log, "log", "subnormal x"},
};

using rng = mcn::test::splitmix64;

// Infinity also counts as whole, as does every finite y of magnitude 2^52 or more.
bool whole(double y) { return y == std::trunc(y); }

// The i-th input pair of a region (y unused for one-argument routines).
void input(std::size_t which, rng& g, double& x, double& y) {
  // Held as a std::string so that == compares characters rather than pointers.
  const std::string id = regions[which].id;
  y = 0.0;
  if (id == "power_general_unit") {
    x = g.uniform(0.5, 2.0);
    // Redrawn until y has a fraction, because whole exponents belong to the whole-number regions.
    do y = g.uniform(-30.0, 30.0);
    while (whole(y));
  } else if (id == "power_general_bench") {
    x = g.uniform(0.1, 10.0);
    do y = g.uniform(-30.0, 30.0);
    while (whole(y));
  } else if (id == "power_general_wide") {
    do {
      x = std::exp2(g.uniform(-1022.0, 1023.9));
      // Dividing the wanted log2 of the result by log2 x gives the y that reaches it. x == 1 has
      // log2 0, which makes y infinite or, for 0/0, a NaN that whole() lets through, hence the
      // separate test.
      y = g.uniform(-1000.0, 1000.0) / std::log2(x);
    } while (whole(y) || x == 1.0);
  } else if (id == "power_general_high" || id == "power_general_subnormal") {
    const bool high = id == "power_general_high";
    do {
      // |log2 x| is at least 0.5, so the division below never meets zero and |y| stays under about
      // 2150. For example, a target of 1001 with x = 4 gives y = 500.5, and with x = 1/4 gives y =
      // -500.5.
      x = std::exp2(g.uniform(0.5, 20.0));
      if (g.unit() < 0.5) x = 1.0 / x;
      y = (high ? g.uniform(1000.0, 1023.999) : g.uniform(-1074.0, -1022.0)) / std::log2(x);
    } while (whole(y));
  } else if (id == "power_whole_small") {
    x = g.uniform(0.5, 2.0);
    y = static_cast<double>(g.between(2, 64));
  } else if (id == "power_whole_medium" || id == "power_whole_large" ||
             id == "power_whole_negative") {
    std::int64_t n;
    if (id == "power_whole_medium")
      n = g.between(65, 10000);
    else if (id == "power_whole_large")
      n = g.between(10000, 2147483647);
    else
      n = -g.between(2, 2147483647);
    y = static_cast<double>(n);
    // Here the exponent is drawn first and x is solved from it, so that even a huge n keeps the
    // result finite. With n = 1000 and a draw of 500, x is 2^0.5 and the result is near 2^500.
    x = std::exp2(g.uniform(-1000.0, 1000.0) / y);
  } else if (id == "power_large_exponent") {
    y = std::exp2(g.uniform(31.0, 40.0));
    if (g.unit() < 0.5) y = -y;
    x = std::exp(g.uniform(-700.0, 700.0) / y);
  } else if (id == "exp_guarded_unit") {
    x = g.uniform(-1.0, 1.0);
  } else if (id == "exp_guarded_mid") {
    x = g.uniform(-30.0, 30.0);
  } else if (id == "exp_guarded_wide") {
    x = g.uniform(-708.39, 709.78);
  } else if (id == "log_unit") {
    x = g.uniform(0.5, 4.0);
  } else if (id == "log_near_one") {
    x = 1.0 + g.uniform(-0x1p-6, 0x1p-6);
  } else if (id == "log_wide") {
    // The exponent field runs from 1 to 2046, which leaves out 0 (zero and subnormals) and 2047
    // (infinities and NaN). The sign bit stays clear, so x is positive.
    x = std::bit_cast<double>((g.next() % 2046 + 1) << 52 | (g.next() & 0xF'FFFF'FFFF'FFFF));
  } else {  // log_subnormal
    // A zero exponent field makes the value subnormal, and setting the lowest bit keeps it from
    // being zero.
    x = std::bit_cast<double>((g.next() & 0xF'FFFF'FFFF'FFFF) | 1);
  }
}

struct result {
  double max_ulp = 0, sum_ulp = 0;
  std::size_t exact = 0, count = 0, nonfinite = 0;
  double worst_x = 0, worst_y = 0;
  std::vector<double> errors;
};

void measure(std::size_t which, std::size_t n, result& out) {
  // The seed depends only on the region's index, so thread scheduling cannot change the inputs.
  // Moving a region within the table does change them.
  rng g{0x243F'6A88'85A3'08D3ull + 0x9E37'79B9'7F4A'7C15ull * (which + 1)};
  mcn::test::ulp_meter meter;
  // Every finite error is kept for the histogram: 8 bytes each, about 136 MB over the 17 regions
  // at the default count.
  out.errors.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    double x, y;
    input(which, g, x, y);
    double ours = 0.0;
    switch (regions[which].routine) {
      case fn::power:
        ours = mcn::numeric::power(x, y);
        meter.exact_pow(x, y);
        break;
      case fn::exp:
        ours = mcn::numeric::exp_guarded(x);
        meter.exact_exp(x);
        break;
      case fn::log:
        ours = mcn::numeric::log(x);
        meter.exact_log(x);
        break;
    }
    // The meter holds the exact result of the latest exact_ call, so rounded() and error() must
    // follow the switch within the same iteration.
    const double rounded = meter.rounded();
    ++out.count;
    // Such inputs are counted but enter neither the mean, the maximum nor the histogram, so count
    // equals errors.size() plus nonfinite.
    if (!std::isfinite(ours) || !std::isfinite(rounded)) {
      ++out.nonfinite;
      continue;
    }
    // Comparing bits tells -0 from +0, which == would not.
    if (std::bit_cast<std::uint64_t>(ours) == std::bit_cast<std::uint64_t>(rounded)) ++out.exact;
    const double ulps = meter.error(ours);
    out.errors.push_back(ulps);
    out.sum_ulp += ulps;
    // The strict comparison keeps the first of equally bad inputs.
    if (ulps > out.max_ulp) {
      out.max_ulp = ulps;
      out.worst_x = x;
      out.worst_y = y;
    }
  }
  // MPFR may keep its cached constants per thread, so each thread frees its own before it ends.
  mpfr_free_cache();
}

// Linear bins of 0.02 ulp when every error is below 4 ulp, else ten bins per decade from
// 0.01 ulp up (the first bin holds everything below 0.01).
void write_histogram(const std::string& path, const result& r) {
  std::vector<double> edges{0.0};
  if (r.max_ulp < 4.0) {
    // The top edge is the maximum rounded up to a tenth, at least 0.6: a maximum of 0.73 gives 0.8
    // and 40 bins. The small slack in the loop absorbs rounding in the repeated additions, so the
    // last edge is not lost.
    const double top = std::max(0.6, std::ceil(r.max_ulp * 10.0) / 10.0);
    for (double e = 0.02; e < top + 1e-9; e += 0.02) edges.push_back(e);
  } else {
    for (int k = 0;; ++k) {
      const double e = 0.01 * std::pow(10.0, k / 10.0);
      edges.push_back(e);
      if (e > r.max_ulp) break;
    }
  }
  std::vector<std::size_t> counts(edges.size() - 1, 0);
  for (double err : r.errors) {
    // Finds the first edge above err, so the bin starts one edge earlier and includes its lower
    // edge: 0.03 finds edge 0.04 at index 2 and lands in bin 1. An error on or past the last edge
    // is clamped into the last bin.
    const auto it = std::upper_bound(edges.begin(), edges.end(), err);
    std::size_t bin = static_cast<std::size_t>(it - edges.begin());
    bin = bin == 0 ? 0 : bin - 1;
    counts[std::min(bin, counts.size() - 1)]++;
  }
  FILE* f = std::fopen(path.c_str(), "w");
  if (f == nullptr) return;
  std::fprintf(f, "# bin_start\tbin_end\tcount\t%s\n", r.max_ulp < 4.0 ? "linear" : "log");
  for (std::size_t i = 0; i < counts.size(); ++i)
    std::fprintf(f, "%.6g\t%.6g\t%zu\n", edges[i], edges[i + 1], counts[i]);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [INPUTS_PER_REGION]\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const std::size_t n = argc > 2 ? std::stoul(argv[2]) : 1000000;
  constexpr std::size_t REGIONS = sizeof regions / sizeof regions[0];
  // Sized before any thread starts, since growing it later would invalidate the references the
  // threads hold.
  std::vector<result> results(REGIONS);
  std::vector<std::thread> threads;
  for (std::size_t r = 0; r < REGIONS; ++r)
    threads.emplace_back([r, n, &results] { measure(r, n, results[r]); });
  for (auto& t : threads) t.join();

  FILE* summary = std::fopen((dir + "/summary.tsv").c_str(), "w");
  if (summary == nullptr) {
    std::fprintf(stderr, "cannot write %s/summary.tsv\n", dir.c_str());
    return 1;
  }
  std::fprintf(summary,
               "id\troutine\tpath\tregion\tinputs\tmax_ulp\tmean_ulp\tcorrectly_rounded\t"
               "nonfinite\tworst_x\tworst_y\n");
  for (std::size_t r = 0; r < REGIONS; ++r) {
    const result& s = results[r];
    // The mean and the correctly rounded share are taken over finite cases only, and are printed
    // as 0 when there are none.
    const std::size_t finite = s.count - s.nonfinite;
    const char* name = regions[r].routine == fn::power ? "power"
                       : regions[r].routine == fn::exp ? "exp_guarded"
                                                       : "log";
    // %a prints the worst inputs in hexadecimal, so they can be read back exactly to reproduce the
    // case.
    std::fprintf(summary, "%s\t%s\t%s\t%s\t%zu\t%.4g\t%.4g\t%.6f\t%zu\t%a\t%a\n", regions[r].id,
                 name, regions[r].path, regions[r].text, s.count, s.max_ulp,
                 finite ? s.sum_ulp / static_cast<double>(finite) : 0.0,
                 finite ? static_cast<double>(s.exact) / static_cast<double>(finite) : 0.0,
                 s.nonfinite, s.worst_x, s.worst_y);
    write_histogram(dir + "/hist_" + regions[r].id + ".tsv", s);
  }
  std::fclose(summary);
  return 0;
}
