// The body of each instruction set's log_lane_sums_*: included after that instruction
// set's kernel file.
#pragma once

#include <cstddef>

namespace mcn::test {

// The lanes of V over x, for the files that include the instruction set's kernel.
template <class V>
void lane_sums(const double* x, double* yh, double* yl, std::size_t n) {
  namespace k = mcn::numeric::log_kernel;
  for (std::size_t i = 0; i < n; i += V::WIDTH) {
    unsigned done;
    typename V::vd l, kk;
    V::store(yh + i, k::log_lanes<V, false>(V::load(x + i), done, l, kk, x + i));
    V::store(yl + i, l);
  }
}

}  // namespace mcn::test
