// MPFR references for the tests, fuzz targets and the accuracy tool (native builds only):
// exact values of the routines we check, correctly rounded results, and the one measure of
// error in ulp that every bound and every accuracy figure is stated in.
#pragma once

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mcn::test {

// Bits of the references: far more than the error of any double result we measure needs.
inline constexpr mpfr_prec_t REFERENCE_PRECISION = 256;

// Error of a double against an exact value, in ulp of the double format at the exact value
// (2^-1074 throughout the subnormal range, and for an exact zero), so results on both sides
// of a binade or of the normal/subnormal edge are measured alike. The error is rounded up.
class ulp_meter {
 public:
  ulp_meter() { mpfr_inits2(REFERENCE_PRECISION, ref_, diff_, static_cast<mpfr_ptr>(nullptr)); }
  ~ulp_meter() { mpfr_clears(ref_, diff_, static_cast<mpfr_ptr>(nullptr)); }
  ulp_meter(const ulp_meter&) = delete;
  ulp_meter& operator=(const ulp_meter&) = delete;

  // The exact value to measure against: set it through this (or the helpers below) first.
  mpfr_ptr reference() { return ref_; }

  // Sets the reference to x^y, e^x or ln x.
  ulp_meter& exact_pow(double x, double y) {
    mpfr_t my;
    mpfr_init2(my, DOUBLE_PRECISION);
    mpfr_set_d(my, y, MPFR_RNDN);
    mpfr_set_d(ref_, x, MPFR_RNDN);
    mpfr_pow(ref_, ref_, my, MPFR_RNDN);
    mpfr_clear(my);
    return *this;
  }
  ulp_meter& exact_exp(double x) {
    mpfr_set_d(ref_, x, MPFR_RNDN);
    mpfr_exp(ref_, ref_, MPFR_RNDN);
    return *this;
  }
  ulp_meter& exact_log(double x) {
    mpfr_set_d(ref_, x, MPFR_RNDN);
    mpfr_log(ref_, ref_, MPFR_RNDN);
    return *this;
  }

  // The reference rounded to the nearest double: the correctly rounded result.
  double rounded() const { return mpfr_get_d(ref_, MPFR_RNDN); }

  // |got - reference| in ulp, for a finite reference.
  double error(double got) {
    long ulp_exp = MIN_ULP_EXPONENT;
    if (!mpfr_zero_p(ref_)) ulp_exp = std::max(mpfr_get_exp(ref_) - DOUBLE_PRECISION, ulp_exp);
    mpfr_set_d(diff_, got, MPFR_RNDN);
    mpfr_sub(diff_, diff_, ref_, MPFR_RNDN);
    mpfr_mul_2si(diff_, diff_, -ulp_exp, MPFR_RNDN);
    mpfr_abs(diff_, diff_, MPFR_RNDN);
    return mpfr_get_d(diff_, MPFR_RNDU);
  }

 private:
  static constexpr long DOUBLE_PRECISION = 53;
  static constexpr long MIN_ULP_EXPONENT = -1074;  // ulp of every subnormal
  mpfr_t ref_, diff_;
};

// The correctly rounded square root.
inline double mpfr_sqrt_rn(double x) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_sqrt(v, v, MPFR_RNDN);
  const double r = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return r;
}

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

// y·log2|x| to 53 bits, with the infinities of a zero or infinite x.
inline double mpfr_y_log2_x(double x, double y) {
  mpfr_t v;
  mpfr_init2(v, REFERENCE_PRECISION);
  mpfr_set_d(v, x, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  mpfr_log2(v, v, MPFR_RNDN);
  mpfr_mul_d(v, v, y, MPFR_RNDN);
  const double r = mpfr_get_d(v, MPFR_RNDN);
  mpfr_clear(v);
  return r;
}

// Whether a finite y is a whole number, and whether it is an odd one.
inline bool mpfr_is_whole(double y) {
  mpfr_t v;
  mpfr_init2(v, 53);
  mpfr_set_d(v, y, MPFR_RNDN);
  const bool whole = mpfr_integer_p(v) != 0;
  mpfr_clear(v);
  return whole;
}
inline bool mpfr_is_odd_whole(double y) {
  mpfr_t half;
  mpfr_init2(half, 53);
  mpfr_set_d(half, y, MPFR_RNDN);
  mpfr_div_2ui(half, half, 1, MPFR_RNDN);  // exact
  const bool odd = mpfr_integer_p(half) == 0 && mpfr_is_whole(y);
  mpfr_clear(half);
  return odd;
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
