// SPDX-License-Identifier: MIT
// The sse2 lanes' exact sums yh + yl, for log_model_test: the kernel as log_array builds it,
// its vocabulary included, from the instruction set's own file (compiled here with the same
// options), whose copy of the kernel this file then holds instead of the library's.
#include "numeric/log_array_sse2.cpp"
#include "tests/numeric/log_lane_sums.hpp"
#include "tests/numeric/log_lane_sums_kernel.hpp"

void mcn::test::log_lane_sums_sse2(const double* x, double* yh, double* yl, std::size_t n) {
  mcn::test::lane_sums<mcn::numeric::log_sse2>(x, yh, yl, n);
}
