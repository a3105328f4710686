// The natural logarithm of a positive double, correctly rounded to nearest: the variants,
// their shared accurate evaluation and error path, and the rounding tests of their stages.
//
// Files: log_reduction.hpp (the reduction and the constants every stage shares),
// log_portable.cpp and log_fma.cpp (the variants' quick and precise stages),
// log_accurate.cpp (the accurate evaluation), log.cpp (the dispatch and log_special).
#pragma once

#include "numeric/log_bounds.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric::detail {

// The variants behind log_positive, exposed so tests can prove each of them on any machine
// that can execute it. log_positive_fma needs a processor with FMA.
double log_positive_portable(double x) noexcept;
double log_positive_fma(double x) noexcept;

// log(x), the binding's work included: for x > 0 (subnormals included) the correctly
// rounded logarithm, +infinity gives +infinity, a NaN comes back quieted; ±0 and x < 0 take
// the error path (log_special).
//
// Two variants give the same, correctly rounded, bits: a portable one (baseline x86-64, no
// fused multiply-add) and one that uses FMA, chosen on the first call (variant.hpp): the
// FMA variant where the processor has FMA, the operating system saves the YMM state and the
// cap admits it. Every later call tests the chosen word and goes straight to its variant.
inline double log_positive(double x) noexcept {
  if (chosen_log_fma()) return log_positive_fma(x);
  return log_positive_portable(x);
}

// log_positive for a caller that has found the rounding direction to nearest, or computes
// in the default modes: the same results without the variant's own test of it (power's
// large-exponent path). The rest of the environment is the variant's concern as before: a
// normal x has nothing FTZ or DAZ could change, a subnormal one is normalised on the bits.
double log_positive_portable_nearest(double x) noexcept;
double log_positive_fma_nearest(double x) noexcept;
inline double log_positive_nearest(double x) noexcept {
  if (chosen_log_fma()) return log_positive_fma_nearest(x);
  return log_positive_portable_nearest(x);
}

// Each variant's precise stage on its own: log(x) for any x, and, for a positive x, what the
// variant returns when its quick stage leaves the rounding undecided. log_array's kernels,
// which run a quick stage on vectors of arguments, finish such lanes with it.
// log_precise_fma needs a processor with FMA.
double log_precise_portable(double x) noexcept;
double log_precise_fma(double x) noexcept;

// The accurate evaluation behind log_positive, for positive normal and subnormal x: log(x)
// as a sum h + m + l of three non-overlapping doubles (|m| <= ulp(h), |l| <= ulp(m)) with a
// relative error below 2^-125. The fast evaluations use it only when their rounding test
// cannot decide; it is declared here so tests can measure its accuracy directly.
struct log_triple {
  double h, m, l;
};
log_triple log_accurate(double x) noexcept;

// log_accurate(x) rounded to nearest: the result for the arguments the fast evaluations
// leave undecided.
double log_rounded_accurate(double x) noexcept;

// Zero, negative, infinite and NaN arguments. ±0 and x < 0 (-infinity included) call
// math_error_support with the argument's address twice, a result slot preset to -infinity
// (tag 2, ±0) or the default quiet NaN (tag 3, x < 0), and the tag, and return what the slot
// then holds; +infinity gives +infinity, a NaN comes back quieted, without a report.
double log_special(double x) noexcept;

// The rounding test of every fast evaluation: the fast result yh + yl is accepted when
// yh + yl * LOG_ROUNDING_TEST rounds to yh (see the precise stages for the bound behind it).
inline constexpr double LOG_ROUNDING_TEST = 0x1.0004p0;  // 1 + 2^-14 = 1.00006103515625
static_assert(LOG_ROUNDING_TEST == 1.0 + 0x1p-14);
// The test of the FMA variant's quick first stage, whose error bound is looser (see
// log_fma.cpp): the arguments it leaves undecided take the precise stage.
inline constexpr double LOG_QUICK_ROUNDING_TEST = 0x1.02p0;  // 1 + 2^-7 = 1.0078125
static_assert(LOG_QUICK_ROUNDING_TEST == 1.0 + 0x1p-7);
// The same for the portable variant's quick stage, whose separate roundings add error.
inline constexpr double LOG_PORTABLE_QUICK_ROUNDING_TEST = 0x1.04p0;  // 1 + 2^-6 = 1.015625
static_assert(LOG_PORTABLE_QUICK_ROUNDING_TEST == 1.0 + 0x1p-6);
// Each test proves correct rounding for its stage's error bound: the bounds are in
// log_bounds.hpp, proved by the scripts of proofs/log (the derivations beside the stages
// in log_core.cpp and log_core_fma.cpp are the same arguments by hand).
static_assert(log_rounding_test_covers(LOG_ROUNDING_TEST, LOG_FMA_PRECISE_ERROR));
static_assert(log_rounding_test_covers(LOG_ROUNDING_TEST, LOG_PORTABLE_PRECISE_ERROR));
static_assert(log_rounding_test_covers(LOG_QUICK_ROUNDING_TEST, LOG_FMA_QUICK_ERROR));
static_assert(log_rounding_test_covers(LOG_PORTABLE_QUICK_ROUNDING_TEST, LOG_PORTABLE_QUICK_ERROR));
// Where k != 0 the quick stages are as accurate as the precise ones, and the precise test
// covers them: log_array's lanes test with it there, so that almost none of them takes the
// precise stage (the scalar quick stages keep one test for every argument).
static_assert(log_rounding_test_covers(LOG_ROUNDING_TEST, LOG_FMA_QUICK_NONZERO_K_ERROR));
static_assert(log_rounding_test_covers(LOG_ROUNDING_TEST, LOG_PORTABLE_QUICK_NONZERO_K_ERROR));

}  // namespace mcn::numeric::detail
