// SPDX-License-Identifier: MIT
// The variants of log_positive that this processor can run, for the tests that prove
// each of them: the chosen one (what log_positive calls), the portable one, and the FMA one
// where the processor has FMA.
#pragma once

#include <vector>

#include "numeric/cpu_features.hpp"
#include "numeric/log_positive.hpp"

namespace mcn::test {

struct log_variant {
  const char* name;
  double (*log)(double) noexcept;
};

inline std::vector<log_variant> log_variants() {
  namespace d = mcn::numeric::detail;
  std::vector<log_variant> v{{"chosen", d::log_positive}, {"portable", d::log_positive_portable}};
  if (mcn::numeric::read_cpu_features().fma) v.push_back({"fma", d::log_positive_fma});
  return v;
}

}  // namespace mcn::test
