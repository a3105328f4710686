// MPFR references for the logarithm tests (Linux only): the correctly rounded result, the
// distance of the exact logarithm from the nearest rounding midpoint, and a deterministic
// argument generator shared by the test, the long run and the hard-case search.
#pragma once

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace mcn::test {

// The correctly rounded natural logarithm (MPFR rounds correctly at every precision).
inline double mpfr_log_rn(double x) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_log(v, v, MPFR_RNDN);
  const double r = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return r;
}

// log2 of the distance, in ulps of the result, between log(x) and the nearest midpoint
// between two doubles (-inf for an exact midpoint, which never happens for x != 1).
inline double log2_midpoint_distance(double x) {
  mpfr_t v, t;
  mpfr_inits2(320, v, t, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_log(v, v, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  // |y| in [2^(e-1), 2^e): ulp = 2^(e-53).
  const long e = mpfr_get_exp(v);
  mpfr_mul_2si(v, v, 53 - e, MPFR_RNDN);  // in ulps, exact
  mpfr_floor(t, v);
  mpfr_sub(v, v, t, MPFR_RNDN);  // fraction of an ulp, exact
  mpfr_sub_d(v, v, 0.5, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  const double d = mpfr_zero_p(v) ? -INFINITY : std::log2(mpfr_get_d(v, MPFR_RNDN));
  mpfr_clears(v, t, static_cast<mpfr_ptr>(nullptr));
  return d;
}

// log2 of |(h + m + l) - log(x)| / |log(x)|, computed exactly enough at 400 bits.
inline double log2_relative_error(double x, double h, double m, double l) {
  mpfr_t ref, v;
  mpfr_inits2(400, ref, v, static_cast<mpfr_ptr>(nullptr));
  mpfr_set_d(ref, x, MPFR_RNDN);
  mpfr_log(ref, ref, MPFR_RNDN);
  mpfr_set_d(v, h, MPFR_RNDN);
  mpfr_add_d(v, v, m, MPFR_RNDN);
  mpfr_add_d(v, v, l, MPFR_RNDN);
  mpfr_sub(v, v, ref, MPFR_RNDN);
  double r;
  if (mpfr_zero_p(v)) {
    r = -INFINITY;
  } else {
    mpfr_div(v, v, ref, MPFR_RNDN);
    mpfr_abs(v, v, MPFR_RNDN);
    long e;
    const double mant = mpfr_get_d_2exp(&e, v, MPFR_RNDN);
    r = std::log2(mant) + static_cast<double>(e);
  }
  mpfr_clears(ref, v, static_cast<mpfr_ptr>(nullptr));
  return r;
}

struct splitmix64 {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9E37'79B9'7F4A'7C15);
    z = (z ^ (z >> 30)) * 0xBF58'476D'1CE4'E5B9;
    z = (z ^ (z >> 27)) * 0x94D0'49BB'1331'11EB;
    return z ^ (z >> 31);
  }
};

inline constexpr std::uint64_t ONE_BITS = 0x3FF0'0000'0000'0000;
inline constexpr std::uint64_t INF_BITS = 0x7FF0'0000'0000'0000;
inline constexpr std::uint64_t FRACTION_MASK = 0x000F'FFFF'FFFF'FFFF;

// A positive finite argument of one of four kinds, chosen by the generator:
// any pattern, a subnormal, one near 1.0 (within 2^-1 .. 2^-52 of it) or one near a
// power of two.
inline double mixed_argument(splitmix64& g) {
  const std::uint64_t a = g.next();
  const std::uint64_t b = g.next();
  switch (a & 3) {
    case 0:
      return std::bit_cast<double>(b % (INF_BITS - 1) + 1);
    case 1:
      return std::bit_cast<double>((b & FRACTION_MASK) | 1);
    case 2: {
      const unsigned width = static_cast<unsigned>((a >> 2) % 52);
      const std::uint64_t d = (b & ((std::uint64_t{1} << width) - 1)) + 1;
      return std::bit_cast<double>((a & 4) ? ONE_BITS + d : ONE_BITS - d);
    }
    default: {
      const std::uint64_t field = (a >> 3) % 2046 + 1;
      const unsigned width = static_cast<unsigned>((a >> 16) % 20);
      const std::uint64_t d = (b & ((std::uint64_t{1} << width) - 1)) + 1;
      const std::uint64_t p = field << 52;
      return std::bit_cast<double>((a & 4) ? p + d : p - d);
    }
  }
}

}  // namespace mcn::test
