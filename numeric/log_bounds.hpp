// SPDX-License-Identifier: MIT
// The error bounds of the correctly rounded logarithm: what each stage's rounding test
// relies on, and the polynomial and table errors those bounds are built from.
//
// Every figure here is established by a script in proofs/log/ (Sollya for approximation and
// table errors, Gappa for the evaluation of each stage), and the test `log_proofs` fails
// when a script no longer proves its figure below the constant here. The static_asserts at
// the rounding tests (log_positive.hpp) fail the build when a test constant no longer covers
// its stage's bound. Change a bound, a test constant or the arithmetic, and one of them
// tells.
#pragma once

namespace mcn::numeric::detail {

// Approximation errors, relative to log1p(z) over the reduced arguments of every bucket:
// the fast stages' z - z^2/2 + z^3 FAST_Q(z), and the accurate stage's Taylor polynomial
// of degree 15 with its coefficients as stored.
inline constexpr double LOG_FAST_POLY_ERROR = 0x1p-71;
inline constexpr double LOG_ACCURATE_POLY_ERROR = 0x1p-132;

// Absolute errors of the tabulated -log(r): t_hi + t_mid in FAST_T, t_hi + t_mid + t_lo in
// ROWS; and of ln 2 as LN2_HI + LN2_FAST_LO and as LN2_HI + LN2_MID + LN2_LO.
inline constexpr double LOG_FAST_TABLE_ERROR = 0x1p-97;
inline constexpr double LOG_ACCURATE_TABLE_ERROR = 0x1p-151;
inline constexpr double LOG_LN2_FAST_ERROR = 0x1p-102;
inline constexpr double LOG_LN2_ERROR = 0x1p-140;

// The accurate stage: its triple h + m + l against log x, relative. Its expansion steps are
// exact up to the truncation of a compressed expansion to its three largest components, a
// relative error below LOG_EXPANSION_TRUNCATION: log_accurate_lemmas_test checks it in exact
// arithmetic over adversarial expansions (worst seen 2^-160.1), with the exactness of the
// products and the final rounding of the triple. The margin: accurate.g still proves
// LOG_ACCURATE_ERROR with a truncation of 2^-137, 13 bits above this bound.
inline constexpr double LOG_EXPANSION_TRUNCATION = 0x1p-150;
inline constexpr double LOG_ACCURATE_ERROR = 0x1p-125;

// Whether the rounding test RN(yh + yl * test) == yh (one rounding, or two with yl * test
// rounded first) proves yh = RN(log x) for a result whose exact sum yh + yl is within
// error * |log x| of log x. yh = RN(yh + yl) makes |yl| at most the half gap g from yh to
// its neighbour on yl's side, g >= 2^-54 |yh|. A passing test gives |yl| <= g / (test (1 -
// 2^-53)), so |log x - yh| <= |yl| + error |log x| stays below g, and log x rounds to yh,
// when error (1 + 2^-52) < 2^-54 (1 - 1 / (test (1 - 2^-53))); the condition below implies
// that with room for the roundings of its own arithmetic.
constexpr bool log_rounding_test_covers(double test, double error) {
  return error < 0x1p-54 * ((test - 1.0) / test - 0x1p-51);
}
// The condition is tight to within its margin: a test 1 + 2^-14 covers 2^-68.006, not 2^-68.
static_assert(log_rounding_test_covers(1.0 + 0x1p-14, 0x1.fep-69));
static_assert(!log_rounding_test_covers(1.0 + 0x1p-14, 0x1p-68));

// A fast stage as its rounding test sees it: the relative error of the stage's exact sum yh
// + yl against log x, for every positive double x (subnormals included) with round to
// nearest and no flush to zero, and the constant of its rounding test. The Gappa script
// `model` proves the error (log_proofs fails when one of its cases proves more), and the
// constructor refuses a test that does not cover it, so a stage object cannot be built
// whose test the proof does not support. Where `where` is nonzero_k, the bound holds for
// the arguments outside [0.708, 1.416) only (k != 0, so |log x| >= 0.34 and the absolute
// error, which follows |z| <= 2^-9, is small against it), and so do the tests made with it.
enum class log_stage_domain { every_k, nonzero_k };
// Not constexpr, and never defined: a stage object whose constructor reaches it is not a
// constant, and the build stops there with its name.
void the_rounding_test_does_not_cover_the_bound() noexcept;
struct log_stage {
  const char* model;
  double error;
  double test;
  log_stage_domain where = log_stage_domain::every_k;

  consteval log_stage(const char* model_, double error_, double test_,
                      log_stage_domain where_ = log_stage_domain::every_k)
      : model(model_), error(error_), test(test_), where(where_) {
    if (!log_rounding_test_covers(test, error)) the_rounding_test_does_not_cover_the_bound();
  }
};

// The stages, each used at the site of its rounding test (log_fma.cpp, log_portable.cpp,
// log_array_kernel.hpp). The FMA tests round once, fused(yl, test, yh); the portable ones
// twice, yh + RN(yl * test). Both are covered by log_rounding_test_covers.
inline constexpr log_stage LOG_FMA_QUICK{"fma_quick.g", 0x1.51p-62,
                                         0x1.02p0};  // 2^-61.60; 1 + 2^-7
inline constexpr log_stage LOG_FMA_PRECISE{"fma_precise.g", 0x1p-69,
                                           0x1.0004p0};  // 2^-69; 1 + 2^-14
inline constexpr log_stage LOG_PORTABLE_QUICK{"portable_quick.g", 0x1.86p-62,
                                              0x1.04p0};  // 2^-61.39; 1 + 2^-6
inline constexpr log_stage LOG_PORTABLE_PRECISE{"portable_precise.g", 0x1.ddp-70,
                                                0x1.0004p0};  // 2^-69.10; 1 + 2^-14
// The quick stages where k != 0, which log_array's lanes test with the precise stages'
// constant: almost none of them then takes the precise stage.
inline constexpr log_stage LOG_FMA_QUICK_NONZERO_K{"fma_quick.g", 0x1p-69, 0x1.0004p0,
                                                   log_stage_domain::nonzero_k};
inline constexpr log_stage LOG_PORTABLE_QUICK_NONZERO_K{"portable_quick.g", 0x1p-69, 0x1.0004p0,
                                                        log_stage_domain::nonzero_k};

// yh + yl, the exact sum a fast stage S ends with. The stage names itself in the type, and
// the rounding test takes its constant from the type, so a stage's sum can be tested with
// no other stage's constant.
template <const log_stage& S>
struct log_fast_sum {
  double yh, yl;
};

}  // namespace mcn::numeric::detail
