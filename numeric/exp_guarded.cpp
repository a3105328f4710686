// exp_guarded and scale_by_pow2.
//
// exp_guarded reduces x by k·ln 2 with the single constant -ln 2 (no high/low split) and
// evaluates a rational approximation of e^r/2; its results are the ones this sequence of
// roundings gives, not correctly rounded ones, so the order of every operation is fixed.
#include "numeric/exp_guarded.hpp"

#include "numeric/constants.hpp"
#include "numeric/double_bits.hpp"
#include "platform/raise.hpp"

namespace mcn::numeric {
namespace {

using namespace constants;

// +infinity as a computed product, so that the processor's overflow flag is raised too.
double overflowed() noexcept { return opaque(LARGEST) * LARGEST; }

}  // namespace

double scale_by_pow2(double x, std::int32_t n) noexcept {
  // ±0 has no exponent to scale; -0.0 keeps its sign.
  if ((bits(x) & ~SIGN_MASK) == 0) return x;
  // The field arithmetic is 64-bit: no n can overflow it.
  std::int64_t field = exponent_field(x);
  // Infinities and NaNs have no exponent to rewrite either: rewriting field 2047 would turn
  // them into ordinary numbers. Every scaling of an infinity is that infinity.
  if (field == EXP_FIELD_MAX) return is_nan(x) ? quieted(x) : x;
  if (field == 0) {
    // A subnormal is made normal by an exact multiplication, its exponent corrected below.
    x = x * TWO54;
    field = std::int64_t{exponent_field(x)} - TWO54_EXPONENT;
  }
  const std::int64_t m = field + n;
  if (m >= EXP_FIELD_MAX) return overflowed();
  // Field 0 would make a subnormal of a different value; such results are flushed to +0.0.
  if (m <= 0) return 0.0;
  return with_exponent_field(x, static_cast<std::int32_t>(m));
}

double exp_guarded(double x) noexcept {
  if (is_nan(x)) return quieted(x);
  if (x > EXP_OVERFLOW_LIMIT) {
    platform::raise_exception(platform::EXC_FLT_OVERFLOW);
    // Continued: every argument above the limit is +infinity, and k is never formed from
    // one, since above about 1.49e9 it would not fit in 32 bits.
    return overflowed();
  }
  if (x < EXP_UNDERFLOW_LIMIT) return 0.0;
  const double ax = magnitude(x);
  if (ax < EXP_TINY_LIMIT) return ONE;
  // |x| <= 709.79 here, so the truncation is well inside the int32 range.
  std::int32_t k = truncate_to_int32(ax * INV_LN2 + HALF);
  if (x < 0) k = -k;
  const double r = static_cast<double>(k) * NEG_LN2 + x;
  const double rr = r * r;
  const double p = ((EXP_P2 * rr + EXP_P1) * rr + QUARTER) * r;
  const double q = (EXP_Q2 * rr + EXP_Q1) * rr + HALF;
  // HALF + p/(q - p) approximates e^r/2, hence the extra power of two.
  return scale_by_pow2(HALF + p / (q - p), k + 1);
}

}  // namespace mcn::numeric
