// SPDX-License-Identifier: MIT
// The log binding: the dispatch to the chosen variant and the error path. The variant does
// the whole work for positive arguments and hands zero, negative, infinite and NaN ones to
// log_special, so a call tests the chosen word and jumps to its variant. It keeps no state
// but that choice, so any number of threads may call it, first call included.
#include "numeric/log.hpp"

#include <cstdint>

#include "matherror/math_error_support.hpp"
#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"
#include "numeric/log_positive.hpp"

namespace mcn::numeric {
namespace detail {
namespace {

inline constexpr std::uint64_t MAGNITUDE_MASK = ~SIGN_MASK;  // all but the sign
inline constexpr std::uint32_t TAG_LOG_ZERO = 2;             // log of ±0: pole
inline constexpr std::uint32_t TAG_LOG_NEGATIVE = 3;         // log below zero: domain error

}  // namespace

[[gnu::noinline]] double log_special(double x) noexcept {
  const std::uint64_t ix = bits(x);
  // A NaN comes back quieted, with the invalid flag for a signalling one: the flag by a
  // comparison, the bits on the pattern, so that no default-NaN mode can replace it.
  if ((ix & MAGNITUDE_MASK) > POS_INF_BITS) {
    compare_for_flags(x);
    return quieted(x);
  }
  if (ix == POS_INF_BITS) return x;
  // The dispatcher reads the argument and the provisional result through pointers and may
  // overwrite the result; a one-argument function passes its argument's address twice.
  const bool zero = (ix & MAGNITUDE_MASK) == 0;
  const double argument = x;
  double result = from_bits(zero ? NEG_INF_BITS : INDEFINITE_BITS);
  math_error_support(&argument, &argument, &result, zero ? TAG_LOG_ZERO : TAG_LOG_NEGATIVE);
  return result;
}

}  // namespace detail

double log(double x) noexcept { return detail::log_positive(x); }

}  // namespace mcn::numeric
