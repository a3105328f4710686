// SPDX-License-Identifier: MIT
// The first call's choice of rounding test, and the test without the probe.
#include "numeric/fp_environment.hpp"

#include "numeric/cpu_features.hpp"

namespace mcn::numeric::fpenv {

// Threads racing on the first call all store the same answer.
bool rounds_to_nearest_first_or_without_probe(std::atomic<probe_support>& choice) noexcept {
  if (choice.load(std::memory_order_relaxed) == probe_support::unknown) {
    const probe_support s =
        read_cpu_features().sse4_1 ? probe_support::roundpd : probe_support::none;
    choice.store(s, std::memory_order_relaxed);
    if (s == probe_support::roundpd) return probe_rounds_to_nearest();
  }
  return (read_mxcsr() & MXCSR_ROUNDING) == 0;
}

}  // namespace mcn::numeric::fpenv
