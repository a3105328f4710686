// SPDX-License-Identifier: MIT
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

// A scratch MPFR number of the given precision, set from a double, cleared at scope exit.
class mpfr_number {
 public:
  mpfr_number(mpfr_prec_t precision, double value) {
    mpfr_init2(v_, precision);
    mpfr_set_d(v_, value, MPFR_RNDN);
  }
  ~mpfr_number() { mpfr_clear(v_); }
  mpfr_number(const mpfr_number&) = delete;
  mpfr_number& operator=(const mpfr_number&) = delete;

  operator mpfr_ptr() { return v_; }
  operator mpfr_srcptr() const { return v_; }
  // The value rounded to the nearest double.
  double rounded() const { return mpfr_get_d(v_, MPFR_RNDN); }

 private:
  mpfr_t v_;
};

// f(x) correctly rounded, for a one-argument MPFR function f (MPFR rounds correctly at every
// precision).
template <int (*F)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
double mpfr_rn(double x) {
  mpfr_number v(53, x);
  F(v, v, MPFR_RNDN);
  return v.rounded();
}
inline double mpfr_log_rn(double x) { return mpfr_rn<mpfr_log>(x); }
inline double mpfr_sqrt_rn(double x) { return mpfr_rn<mpfr_sqrt>(x); }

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
    mpfr_set_d(ref_, x, MPFR_RNDN);
    mpfr_pow(ref_, ref_, mpfr_number(DOUBLE_PRECISION, y), MPFR_RNDN);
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

// y·log2|x| to 53 bits, with the infinities of a zero or infinite x.
inline double mpfr_y_log2_x(double x, double y) {
  mpfr_number v(REFERENCE_PRECISION, x);
  mpfr_abs(v, v, MPFR_RNDN);
  mpfr_log2(v, v, MPFR_RNDN);
  mpfr_mul_d(v, v, y, MPFR_RNDN);
  return v.rounded();
}

// Whether a finite y is a whole number, and whether it is an odd one.
inline bool mpfr_is_whole(double y) { return mpfr_integer_p(mpfr_number(53, y)) != 0; }
inline bool mpfr_is_odd_whole(double y) {
  mpfr_number half(53, y);
  mpfr_div_2ui(half, half, 1, MPFR_RNDN);  // exact
  return mpfr_integer_p(half) == 0 && mpfr_is_whole(y);
}

// log2 of the distance, in ulps of the result, between log(x) and the nearest midpoint
// between two doubles (-inf for an exact midpoint, which never happens for x != 1).
inline double log2_midpoint_distance(double x) {
  mpfr_number v(320, x), t(320, 0.0);
  mpfr_log(v, v, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  // |y| in [2^(e-1), 2^e): ulp = 2^(e-53).
  const long e = mpfr_get_exp(v);
  mpfr_mul_2si(v, v, 53 - e, MPFR_RNDN);  // in ulps, exact
  mpfr_floor(t, v);
  mpfr_sub(v, v, t, MPFR_RNDN);  // fraction of an ulp, exact
  mpfr_sub_d(v, v, 0.5, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  return mpfr_zero_p(v) ? -INFINITY : std::log2(v.rounded());
}

// log2 of |(h + m + l) - log(x)| / |log(x)|, computed exactly enough at 400 bits.
inline double log2_relative_error(double x, double h, double m, double l) {
  mpfr_number ref(400, x), v(400, h);
  mpfr_log(ref, ref, MPFR_RNDN);
  mpfr_add_d(v, v, m, MPFR_RNDN);
  mpfr_add_d(v, v, l, MPFR_RNDN);
  mpfr_sub(v, v, ref, MPFR_RNDN);
  if (mpfr_zero_p(v)) return -INFINITY;
  mpfr_div(v, v, ref, MPFR_RNDN);
  mpfr_abs(v, v, MPFR_RNDN);
  long e;
  const double mant = mpfr_get_d_2exp(&e, v, MPFR_RNDN);
  return std::log2(mant) + static_cast<double>(e);
}

}  // namespace mcn::test
