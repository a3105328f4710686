// The double operations per lane of the vector kernels' main paths (compare_counts.cpp):
// with the machine's throughput of each operation they give the floor of a kernel, the
// time its adders, multipliers and dividers need at the least.
#pragma once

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

}  // namespace mcn::bench
