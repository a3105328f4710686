// The variants of power_array and log_array that the array tests run: the scalar loops, then
// every row of the dispatch's own table for this architecture (arch_array_variants.hpp),
// each named by its instruction set and marked with whether this processor runs it.
#pragma once

#include <ostream>
#include <vector>

#include "arch_array_variants.hpp"
#include "numeric/cpu_features.hpp"
#include "numeric/variant.hpp"

namespace mcn::test {

template <class Variant>
struct named_variant {
  const char* name;
  Variant run;
  bool runs_here;
};

// ctest lists a parameterised test with its parameter: the name, not its bytes.
template <class Variant>
void PrintTo(const named_variant<Variant>& v, std::ostream* os) {
  *os << v.name;
}

namespace detail_variants {

using namespace numeric;

// A row runs here when the resolver, capped at its set, would choose that set for the
// routine (`Member`); the scalar loops run everywhere.
template <class Variant, std::size_t N, class Pick>
std::vector<named_variant<Variant>> listed(const isa_variant<Variant> (&table)[N], Variant scalar,
                                           Pick pick) {
  const cpu_features f = read_cpu_features();
  std::vector<named_variant<Variant>> out{{"scalar", scalar, true}};
  for (const isa_variant<Variant>& row : table)
    if (row.set != isa::scalar)
      out.push_back({isa_name(row.set), row.run, pick(choose_variants(f, row.set)) == row.set});
  return out;
}

}  // namespace detail_variants

inline std::vector<named_variant<numeric::detail::power_array_variant>> power_array_variants() {
  using namespace numeric;
  return detail_variants::listed(detail::POWER_ARRAY_VARIANTS, &detail::power_array_scalar,
                                 [](variants v) { return v.power_array; });
}

inline std::vector<named_variant<numeric::detail::log_array_variant>> log_array_variants() {
  using namespace numeric;
  return detail_variants::listed(detail::LOG_ARRAY_VARIANTS, &detail::log_array_scalar,
                                 [](variants v) { return v.log_array; });
}

}  // namespace mcn::test
