// SPDX-License-Identifier: MIT
// Every way this processor can compute the logarithm, run over a vector of arguments: the
// scalar variants (log_variants.hpp) with their twins for callers in the default modes and
// their precise stages on their own, and log_array with each of its variants (array_variants.hpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "numeric/cpu_features.hpp"
#include "numeric/log_array.hpp"
#include "numeric/log_positive.hpp"
#include "support/array_variants.hpp"
#include "tests/numeric/log_variants.hpp"

namespace mcn::test {

struct log_results {
  std::string name;
  std::vector<double> out;
};

inline std::vector<log_results> every_log_variant(const std::vector<double>& x) {
  namespace d = numeric::detail;
  const auto cpu = numeric::read_cpu_features();
  std::vector<log_variant> scalar = log_variants();
  scalar.push_back({"portable_nearest", d::log_positive_portable_nearest});
  scalar.push_back({"precise_portable", d::log_precise_portable});
  if (cpu.fma) {
    scalar.push_back({"fma_nearest", d::log_positive_fma_nearest});
    scalar.push_back({"precise_fma", d::log_precise_fma});
  }
  struct array_variant {
    std::string name;
    d::log_array_variant run;
  };
  std::vector<array_variant> arrays{{"log_array", numeric::log_array}};
  for (const auto& v : log_array_variants())
    if (v.runs_here) arrays.push_back({std::string("array_") + v.name, v.run});

  std::vector<log_results> out;
  for (const auto& v : scalar) {
    std::vector<double> y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) y[i] = v.log(x[i]);
    out.push_back({v.name, std::move(y)});
  }
  for (const auto& v : arrays) {
    std::vector<double> y(x.size());
    v.run(x.data(), y.data(), x.size());
    out.push_back({v.name, std::move(y)});
  }
  return out;
}

}  // namespace mcn::test
