// Every variant of power_array and log_array by name, with whether this processor runs it,
// for the tests that run each one: the scalar loop, then each instruction set's variant
// from the dispatchers' own table, which runs where the resolver capped at that set would
// choose it.
#pragma once

#include <ostream>
#include <vector>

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

template <class Variant, class Choice>
std::vector<array_variant<Variant>> every_variant(Variant scalar,
                                                  const numeric::isa_variants<Variant>& table,
                                                  Choice chosen) {
  std::vector<array_variant<Variant>> v{{"scalar", scalar, true}};
  for (const numeric::isa i : numeric::ISAS)
    v.push_back({numeric::isa_name(i), table.chosen(i),
                 chosen(numeric::choose_variants(numeric::read_cpu_features(), i)) == i});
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
