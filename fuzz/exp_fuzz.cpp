// SPDX-License-Identifier: MIT
// Fuzz target: exp_guarded and scale_by_pow2 on arbitrary bit patterns.
//
// Input: x (8 bytes), n (4 bytes). exp_guarded(x) is classified from its limits alone:
// above 709.78271289339 one raise of 0xC0000091 and +infinity, from 709.782712893384 up to
// that limit +infinity without a raise, below -708.3964185 +0.0, below 2.710505e-20 in
// magnitude exactly 1.0, a NaN quieted; everything else a normal double within
// EXP_ULP_BOUND(x) of MPFR's e^x. scale_by_pow2(x, n) must equal x·2^n exactly (MPFR)
// whenever that is a normal double, +infinity once the exponent field would pass 2046,
// +0.0 once it would fall to 0; infinities and NaNs have their field rewritten.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_support.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/landmark_bits.hpp"
#include "platform/raise.hpp"

namespace mcn::fuzz {
namespace {

constexpr std::uint64_t OVERFLOW_LIMIT_BITS = 0x4086'2E42'FEFA'3A24;   // 709.78271289339
constexpr std::uint64_t POWER_LIMIT_BITS = 0x4086'2E42'FEFA'39EF;      // 709.782712893384
constexpr std::uint64_t UNDERFLOW_LIMIT_BITS = 0xC086'232B'DD76'683C;  // -708.3964185
constexpr std::uint64_t TINY_LIMIT_BITS = 0x3BDF'FFFF'AA96'DD5B;       // 2.710505e-20
using numeric::MIN_NORMAL_BITS;
using numeric::ONE_BITS;
using numeric::POS_INF_BITS;
using numeric::QUIET_BIT;
using numeric::SIGN_MASK;
constexpr std::uint64_t EXP_FIELD = POS_INF_BITS;  // the exponent field: +infinity's bits
constexpr std::int64_t FIELD_MAX = 2047;

// The reduction r = k·(-ln 2) + x rounds the product k·ln 2 (|k·ln 2| ~ |x|, half an ulp of
// |x| absolute) and uses ln 2 rounded to 53 bits (|k|·2.4e-17 absolute). Both are absolute
// errors in r and so relative errors in e^x, of at most 2^53 ulp each per unit: the bound
// adds them up, plus a few ulp for the rational approximation and the final sum.
double exp_ulp_bound(double x) {
  constexpr double TWO52 = 0x1p52;
  constexpr double LN2_ERROR_ULPS = 0.35;  // 2.4e-17 / ln 2 · 2^53, rounded up
  const double ax = x < 0 ? -x : x;
  const double ulp_ax = from_bits(bits(ax) + 1) - ax;
  return ulp_ax * TWO52 + ax * LN2_ERROR_ULPS + 4.0;
}

void check_exp(double x, ulp_meter& meter) {
  const double overflow_limit = from_bits(OVERFLOW_LIMIT_BITS);
  const double power_limit = from_bits(POWER_LIMIT_BITS);
  const double underflow_limit = from_bits(UNDERFLOW_LIMIT_BITS);
  const double tiny = from_bits(TINY_LIMIT_BITS);
  const std::uint64_t xb = bits(x);
  const bool nan = (xb & ~SIGN_MASK) > POS_INF_BITS;

  raise_capture raises;
  const double got = numeric::exp_guarded(x);
  const std::uint64_t gb = bits(got);
  const std::uint32_t want_raise = x > overflow_limit ? platform::EXC_FLT_OVERFLOW : 0;
  if (raises.raised().size() > 1 || raises.first_code() != want_raise)
    fail("exp_guarded(0x%016llx): raised 0x%08x %zu times, want 0x%08x",
         static_cast<unsigned long long>(xb), raises.first_code(), raises.raised().size(),
         want_raise);

  auto want_bits = [&](std::uint64_t want, const char* why) {
    if (gb != want)
      fail("exp_guarded(0x%016llx) [%s]: got 0x%016llx, want 0x%016llx",
           static_cast<unsigned long long>(xb), why, static_cast<unsigned long long>(gb),
           static_cast<unsigned long long>(want));
  };
  if (nan) return want_bits(xb | QUIET_BIT, "NaN");
  if (x >= power_limit) return want_bits(POS_INF_BITS, "overflow");
  if (x < underflow_limit) return want_bits(0, "underflow");
  if ((x < 0 ? -x : x) < tiny) return want_bits(ONE_BITS, "tiny");
  if (gb < MIN_NORMAL_BITS || gb >= POS_INF_BITS)
    fail("exp_guarded(0x%016llx): got 0x%016llx, want a positive normal double",
         static_cast<unsigned long long>(xb), static_cast<unsigned long long>(gb));
  const double err = meter.exact_exp(x).error(got);
  if (!(err <= exp_ulp_bound(x)))
    fail("exp_guarded(0x%016llx): got 0x%016llx, %.3f ulp from e^x (bound %.3f)",
         static_cast<unsigned long long>(xb), static_cast<unsigned long long>(gb), err,
         exp_ulp_bound(x));
}

void check_scale(double x, std::int32_t n) {
  const std::uint64_t xb = bits(x);
  const double got = numeric::scale_by_pow2(x, n);
  const std::uint64_t gb = bits(got);
  std::uint64_t want;
  if ((xb & ~SIGN_MASK) == 0) {
    want = xb;  // ±0 has no exponent to scale
  } else if ((xb & EXP_FIELD) == EXP_FIELD) {
    // Infinities come back as they are, NaNs quieted: field 2047 is never rewritten.
    want = (xb & ~EXP_FIELD & ~SIGN_MASK) == 0 ? xb : xb | QUIET_BIT;
  } else {
    test::mpfr_number v(64, x);
    // MPFR's exponent e puts |x| in [2^(e-1), 2^e): the field of x·2^n is e - 1 + 1023 + n,
    // in 64 bits so that no n overflows it.
    const std::int64_t field = static_cast<std::int64_t>(mpfr_get_exp(v)) - 1 + 1023 + n;
    if (field >= FIELD_MAX) {
      want = POS_INF_BITS;
    } else if (field <= 0) {
      want = 0;
    } else {
      mpfr_mul_2si(v, v, n, MPFR_RNDN);  // exact: the result is a normal double
      want = bits(v.rounded());
    }
  }
  if (gb != want)
    fail("scale_by_pow2(0x%016llx, %d): got 0x%016llx, want 0x%016llx",
         static_cast<unsigned long long>(xb), n, static_cast<unsigned long long>(gb),
         static_cast<unsigned long long>(want));
}

}  // namespace
}  // namespace mcn::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mcn::fuzz;
  static ulp_meter meter;
  byte_reader in(data, size);
  const double x = in.f64();
  const auto n = static_cast<std::int32_t>(in.u32());
  check_exp(x, meter);
  check_scale(x, n);
  char what[64];
  std::snprintf(what, sizeof what, "exp_guarded and scale_by_pow2(0x%016llx, %d)",
                static_cast<unsigned long long>(bits(x)), n);
  check_in_other_modes(bits(x) ^ static_cast<std::uint32_t>(n), what, [=] {
    return std::vector<std::uint64_t>{bits(mcn::numeric::exp_guarded(x)),
                                      bits(mcn::numeric::scale_by_pow2(x, n))};
  });
  return 0;
}
