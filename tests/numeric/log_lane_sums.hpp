// SPDX-License-Identifier: MIT
// The exact sums yh + yl that log_array's lanes test, for log_model_test: each instruction
// set's lanes run on n positive finite arguments (n a multiple of the widest vector, 8; the
// arguments of each vector all normal or all subnormal).
#pragma once

#include <cstddef>

namespace mcn::test {

void log_lane_sums_sse2(const double* x, double* yh, double* yl, std::size_t n);
void log_lane_sums_avx2(const double* x, double* yh, double* yl, std::size_t n);
void log_lane_sums_avx512(const double* x, double* yh, double* yl, std::size_t n);

}  // namespace mcn::test
