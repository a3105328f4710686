// SPDX-License-Identifier: MIT
// Every variant of power_array and log_array by name, with whether this processor runs it,
// for the tests that run each one: the scalar loop, then each instruction set's variant
// from the dispatchers' own table for this architecture (arch_array_variants.hpp), which
// runs where the resolver capped at that set would choose it.
#pragma once

#include <cstddef>
#include <ostream>
#include <vector>

#include "arch_array_variants.hpp"
#include "numeric/cpu_features.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power_array.hpp"
#include "numeric/variant.hpp"

namespace mcn::test {

template <class Variant>
struct array_variant {
  const char* name;
  Variant run;
  bool runs_here;
};

// ctest lists a parameterised test with its parameter: the name, not its bytes.
template <class Variant>
void PrintTo(const array_variant<Variant>& v, std::ostream* os) {
  *os << v.name;
}

// The table's scalar row, where an architecture has one, is the scalar loop listed first.
template <class Variant, std::size_t N, class Choice>
std::vector<array_variant<Variant>> every_variant(Variant scalar,
                                                  const numeric::isa_variant<Variant> (&table)[N],
                                                  Choice chosen) {
  std::vector<array_variant<Variant>> v{{"scalar", scalar, true}};
  for (const numeric::isa_variant<Variant>& row : table)
    if (row.set != numeric::isa::scalar)
      v.push_back(
          {numeric::isa_name(row.set), row.run,
           chosen(numeric::choose_variants(numeric::read_cpu_features(), row.set)) == row.set});
  return v;
}

// The public routine, which dispatches and guards the modes itself, before the variants.
template <class Variant>
std::vector<array_variant<Variant>> dispatched_first(const char* name, Variant routine,
                                                     std::vector<array_variant<Variant>> each) {
  each.insert(each.begin(), {name, routine, true});
  return each;
}

inline std::vector<array_variant<numeric::detail::power_array_variant>> power_array_variants() {
  return every_variant(numeric::detail::power_array_scalar, numeric::detail::POWER_ARRAY_VARIANTS,
                       [](numeric::variants v) { return v.power_array; });
}

inline std::vector<array_variant<numeric::detail::log_array_variant>> log_array_variants() {
  return every_variant(numeric::detail::log_array_scalar, numeric::detail::LOG_ARRAY_VARIANTS,
                       [](numeric::variants v) { return v.log_array; });
}

}  // namespace mcn::test
