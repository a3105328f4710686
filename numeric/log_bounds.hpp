// The error bounds of the correctly rounded logarithm: what each stage's rounding test
// relies on, and the polynomial and table errors those bounds are built from.
//
// Every figure here is established by a script in proofs/log/ (Sollya for approximation and
// table errors, Gappa for the evaluation of each stage), and the test `log_proofs` fails
// when a script no longer proves its figure below the constant here. The static_asserts at
// the rounding tests (log_core.hpp) fail the build when a test constant no longer covers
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

// Relative errors of each stage's exact sum yh + yl against log x, for every positive
// double x (subnormals included) with round to nearest and no flush to zero.
inline constexpr double LOG_FMA_QUICK_ERROR = 0x1.51p-62;         // 2^-61.60
inline constexpr double LOG_FMA_PRECISE_ERROR = 0x1p-69;          // 2^-69
inline constexpr double LOG_PORTABLE_QUICK_ERROR = 0x1.86p-62;    // 2^-61.39
inline constexpr double LOG_PORTABLE_PRECISE_ERROR = 0x1.ddp-70;  // 2^-69.10
// The quick stages for the arguments outside [0.708, 1.416), where k != 0: |log x| >= 0.34
// there, and the absolute error, which follows |z| <= 2^-9, is small against it.
inline constexpr double LOG_FMA_QUICK_NONZERO_K_ERROR = 0x1p-69;
inline constexpr double LOG_PORTABLE_QUICK_NONZERO_K_ERROR = 0x1p-69;

// The accurate stage: its triple h + m + l against log x, relative. Its expansion steps are
// exact up to the truncation of a compressed expansion to its three largest components,
// taken as a relative error below LOG_EXPANSION_TRUNCATION; that one figure rests on the
// properties of the compression (argued in docs/accuracy/log-proofs.md), not on a script.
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

}  // namespace mcn::numeric::detail
