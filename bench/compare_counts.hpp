// SPDX-License-Identifier: MIT
// The double operations per lane of the vector kernels' main paths (compare_counts.cpp):
// with the machine's throughput of each operation they give the floor of a kernel, the
// time its adders, multipliers and dividers need at the least.
#pragma once

#include <span>

namespace mcn::bench {

struct op_counts {
  unsigned add = 0;  // additions and subtractions, masked forms included
  unsigned mul = 0;
  unsigned div = 0;
  unsigned fma = 0;
};

// power_array's general path, with the masked steps of AVX-512 or the composed steps of
// SSE2 and AVX2 (which differ in how whole numbers become doubles, not in the sequence).
op_counts power_general_counts(bool masked);
// log_array's quick stage on a normal argument, the fused variant (AVX2, AVX-512) or the
// portable one (SSE2).
op_counts log_quick_counts(bool fused);

// One array kernel of this build's instruction set: its variant's name ("sse2", "neon"; the
// benchmarks call ours mcn_<name>) and what its main paths issue per element.
struct kernel_counts {
  const char* variant;
  op_counts power_general;
  op_counts log_quick;
};
// The kernels of the instruction set the build is for (compare_counts_<isa>.cpp, chosen by
// the build), narrowest first.
std::span<const kernel_counts> array_kernel_counts();

}  // namespace mcn::bench
