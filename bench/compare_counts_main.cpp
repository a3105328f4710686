// SPDX-License-Identifier: MIT
// compare_counts: the double operations per element of each array kernel's main path on this
// build's instruction set, counted from the kernels' own code. It times nothing, so it runs
// where timing means nothing too (an emulated AArch64); beside the machine's throughput of
// each operation, the counts place a kernel against its floor (bench/compare.py does so
// from a timed run).
#include <cstdio>

#include "bench/compare_counts.hpp"

int main() {
  using namespace mcn::bench;
  std::printf("double operations per element of the array kernels' main paths\n");
  std::printf("%-22s %-12s %5s %5s %5s %5s\n", "path", "kernel", "add", "mul", "div", "fma");
  const auto row = [](const char* path, const char* variant, const op_counts& c) {
    std::printf("%-22s mcn_%-8s %5u %5u %5u %5u\n", path, variant, c.add, c.mul, c.div, c.fma);
  };
  for (const kernel_counts& k : array_kernel_counts()) {
    row("power_array general", k.variant, k.power_general);
    row("log_array quick", k.variant, k.log_quick);
  }
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 2;
}
