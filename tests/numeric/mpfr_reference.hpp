// MPFR references for the logarithm tests (Linux only): the correctly rounded result and the
// distance of the exact logarithm from the nearest rounding midpoint.
#pragma once

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "tests/numeric/log_arguments.hpp"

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

}  // namespace mcn::test
