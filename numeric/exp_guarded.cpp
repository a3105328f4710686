// exp_guarded and scale_by_pow2.
//
// exp_guarded reduces x by k·ln 2 with the single constant -ln 2 (no high/low split) and
// evaluates a rational approximation of e^r/2; its results are the ones this sequence of
// roundings gives, not correctly rounded ones, so the order of every operation is fixed.
#include "numeric/exp_guarded.hpp"

#include "numeric/double_bits.hpp"
#include "platform/raise.hpp"

namespace mcn::numeric {
namespace {

inline constexpr std::uint64_t OVERFLOW_LIMIT_BITS = 0x4086'2E42'FEFA'3A24;   // 709.78271289339
inline constexpr std::uint64_t UNDERFLOW_LIMIT_BITS = 0xC086'232B'DD76'683C;  // -708.3964185
inline constexpr std::uint64_t TINY_LIMIT_BITS = 0x3BDF'FFFF'AA96'DD5B;       // 2.710505e-20
inline constexpr std::uint64_t INV_LN2_BITS = 0x3FF7'1547'652B'82FE;  // 1.4426950408889634 (1/ln 2)
inline constexpr std::uint64_t NEG_LN2_BITS = 0xBFE6'2E42'FEFA'39EF;  // -0.6931471805599453
inline constexpr std::uint64_t EXP_P1_BITS = 0x3F7C'70E4'6FB3'F6E0;   // 0.006943600015117929
inline constexpr std::uint64_t EXP_P2_BITS = 0x3EF1'52A4'6F58'DC1C;   // 1.6520330026827912e-05
inline constexpr std::uint64_t EXP_Q1_BITS = 0x3FAC'718E'7142'51B3;   // 0.05555386669690012
inline constexpr std::uint64_t EXP_Q2_BITS = 0x3F40'3F99'6FDE'3809;   // 0.0004958628849054413
inline constexpr std::uint64_t QUARTER_BITS = 0x3FD0'0000'0000'0000;  // 0.25
inline constexpr std::uint64_t HALF_BITS = 0x3FE0'0000'0000'0000;     // 0.5
inline constexpr std::uint64_t ONE_BITS = 0x3FF0'0000'0000'0000;      // 1.0
inline constexpr std::uint64_t LARGEST_BITS = 0x7FEF'FFFF'FFFF'FFFF;  // 1.7976931348623157e+308
inline constexpr std::uint64_t TWO54_BITS = 0x4350'0000'0000'0000;    // 1.8014398509481984e+16
inline constexpr std::int32_t TWO54_EXPONENT = 54;                    // log2 of TWO54

inline constexpr double OVERFLOW_LIMIT = from_bits(OVERFLOW_LIMIT_BITS);
inline constexpr double UNDERFLOW_LIMIT = from_bits(UNDERFLOW_LIMIT_BITS);
inline constexpr double TINY_LIMIT = from_bits(TINY_LIMIT_BITS);
inline constexpr double INV_LN2 = from_bits(INV_LN2_BITS);
inline constexpr double NEG_LN2 = from_bits(NEG_LN2_BITS);
inline constexpr double EXP_P1 = from_bits(EXP_P1_BITS);
inline constexpr double EXP_P2 = from_bits(EXP_P2_BITS);
inline constexpr double EXP_Q1 = from_bits(EXP_Q1_BITS);
inline constexpr double EXP_Q2 = from_bits(EXP_Q2_BITS);
inline constexpr double QUARTER = from_bits(QUARTER_BITS);
inline constexpr double HALF = from_bits(HALF_BITS);
inline constexpr double ONE = from_bits(ONE_BITS);
inline constexpr double LARGEST = from_bits(LARGEST_BITS);
inline constexpr double TWO54 = from_bits(TWO54_BITS);
static_assert(QUARTER == 0x1p-2 && HALF == 0x1p-1 && ONE == 0x1p0 && TWO54 == 0x1p54);
static_assert(LARGEST == 0x1.fffffffffffffp1023);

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
  if (x > OVERFLOW_LIMIT) {
    platform::raise_exception(platform::EXC_FLT_OVERFLOW);
    // Continued: every argument above the limit is +infinity, and k is never formed from
    // one, since above about 1.49e9 it would not fit in 32 bits.
    return overflowed();
  }
  if (x < UNDERFLOW_LIMIT) return 0.0;
  const double ax = magnitude(x);
  if (ax < TINY_LIMIT) return ONE;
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
