// The log binding: the error path for zero and negative arguments, the logarithm core for
// the rest. It keeps no state, so any number of threads may call it, first call included.
#include "numeric/log.hpp"

#include <cstdint>

#include "matherror/math_error_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/log_core.hpp"
#include "numeric/special_bits.hpp"

namespace mcn::numeric {
namespace {

inline constexpr std::uint32_t TAG_LOG_ZERO = 2;      // log of ±0: pole
inline constexpr std::uint32_t TAG_LOG_NEGATIVE = 3;  // log below zero: domain error

// The dispatcher reads the argument and the provisional result through pointers and may
// overwrite the result; a one-argument function passes its argument's address twice.
double report(double x, std::uint64_t provisional_bits, std::uint32_t tag) noexcept {
  const double argument = x;
  double result = from_bits(provisional_bits);
  math_error_support(&argument, &argument, &result, tag);
  return result;
}

}  // namespace

double log(double x) noexcept {
  if (x == 0) return report(x, NEG_INF_BITS, TAG_LOG_ZERO);
  if (x < 0) return report(x, INDEFINITE_BITS, TAG_LOG_NEGATIVE);
  return detail::log_positive(x);
}

}  // namespace mcn::numeric
