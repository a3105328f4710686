// SPDX-License-Identifier: MIT
// log_positive, the correctly rounded logarithm of a positive double, and what lies behind
// it: the two variants and their twins for callers in the default modes, each variant's
// precise stage and its fast stages' sums (for log_array's kernels and the tests), the
// accurate evaluation and the error path.
//
// Files: log_reduction.hpp (the reduction and the constants every stage shares),
// log_bounds.hpp (each stage's bound and rounding test), log_portable.cpp and log_fma.cpp
// (the variants' quick and precise stages), log_accurate.cpp and log_expansion.hpp (the
// accurate evaluation), log.cpp (the dispatch and log_special).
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

// Each fast stage's exact sum yh + yl for a positive finite x, as the stage ends with it
// before its rounding test: for the tests that check the stages against their models
// (proofs/log). The FMA ones need a processor with FMA.
log_fast_sum<LOG_FMA_QUICK> log_fma_quick_sum(double x) noexcept;
log_fast_sum<LOG_FMA_PRECISE> log_fma_precise_sum(double x) noexcept;
log_fast_sum<LOG_PORTABLE_QUICK> log_portable_quick_sum(double x) noexcept;
log_fast_sum<LOG_PORTABLE_PRECISE> log_portable_precise_sum(double x) noexcept;

}  // namespace mcn::numeric::detail
