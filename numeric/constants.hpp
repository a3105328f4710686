// SPDX-License-Identifier: MIT
// The constants of power and exp_guarded, written once for the scalar routines and the
// vector kernels of power_array; the special patterns they share with other code come
// from landmark_bits.hpp.
//
// Values are hexadecimal floating literals, exact by construction; the comment gives the
// decimal value. Where the algorithm tests a high word against a threshold, the threshold
// is the fact and the doubles are derived from it.
#pragma once

#include <cstdint>

#include "numeric/double_bits.hpp"
#include "numeric/landmark_bits.hpp"

namespace mcn::numeric::constants {

inline constexpr double ONE = 1.0;
inline constexpr double TWO = 2.0;
inline constexpr double THREE = 3.0;
inline constexpr double HALF = 0.5;
inline constexpr double QUARTER = 0.25;
inline constexpr double LARGEST = from_bits(MAX_FINITE_BITS);  // 1.7976931348623157e+308
inline constexpr double LN2 = 0x1.62e42fefa39efp-1;            // 0.6931471805599453 (ln 2)

// exp_guarded.
inline constexpr double EXP_OVERFLOW_LIMIT = 0x1.62e42fefa3a24p+9;  // 709.78271289339
// Just above the natural logarithm of the least normal double; power's limit on log(x)·y too.
inline constexpr double EXP_UNDERFLOW_LIMIT = -0x1.6232bdd76683cp+9;  // -708.3964185
inline constexpr double EXP_TINY_LIMIT = 0x1.fffffaa96dd5bp-66;       // 2.710505e-20
inline constexpr double INV_LN2 = 0x1.71547652b82fep+0;               // 1.4426950408889634 (1/ln 2)
inline constexpr double NEG_LN2 = -LN2;
inline constexpr double EXP_P1 = 0x1.c70e46fb3f6e0p-8;   // 0.006943600015117929
inline constexpr double EXP_P2 = 0x1.152a46f58dc1cp-16;  // 1.6520330026827912e-05
inline constexpr double EXP_Q1 = 0x1.c718e714251b3p-5;   // 0.05555386669690012
inline constexpr double EXP_Q2 = 0x1.03f996fde3809p-11;  // 0.0004958628849054413
inline constexpr double TWO54 = 0x1p54;                  // 1.8014398509481984e+16
inline constexpr std::int32_t TWO54_EXPONENT = exponent_field(TWO54) - EXP_BIAS;

// power's front end.
inline constexpr double WHOLE_LIMIT = 2147483647.0;  // the 31-bit magnitude of the whole path
inline constexpr double NEG_WHOLE_LIMIT = -WHOLE_LIMIT;
inline constexpr double T_OVERFLOW = 0x1.62e42fefa39efp+9;  // 709.782712893384 (1024·lg2)
inline constexpr double T_UNDERFLOW = EXP_UNDERFLOW_LIMIT;

// High words the general path tests (the whole patterns are in landmark_bits.hpp).
inline constexpr std::int32_t INFINITY_HI = hi_signed(from_bits(POS_INF_BITS));
inline constexpr std::int32_t ONE_HI = hi_signed(ONE);
inline constexpr std::uint64_t HALF_BITS = bits(HALF);

// power's general path, named as in the classic power algorithm.
inline constexpr double TWO53 = 0x1p53;  // 9007199254740992.0
inline constexpr std::int32_t TWO53_EXPONENT = exponent_field(TWO53) - EXP_BIAS;
inline constexpr double BP1 = 1.5;                      // bp[1]; bp[0] is ONE
inline constexpr double DP_H1 = 0x1.2b8034p-1;          // 0.5849624872207642; dp_h[0] = 0
inline constexpr double DP_L1 = 0x1.cfdeb43cfd006p-27;  // 1.350039202129749e-08; dp_l[0] = 0
inline constexpr double L1 = 0x1.3333333333303p-1;      // 0.5999999999999946
inline constexpr double L2 = 0x1.b6db6db6fabffp-2;      // 0.4285714285785502
inline constexpr double L3 = 0x1.55555518f264dp-2;      // 0.33333332981837743
inline constexpr double L4 = 0x1.17460a91d4101p-2;      // 0.272728123808534
inline constexpr double L5 = 0x1.d864a93c9db65p-3;      // 0.23066074577556175
inline constexpr double L6 = 0x1.a7e284a454eefp-3;      // 0.20697501780033842
inline constexpr double CP = 0x1.ec709dc3a03fdp-1;      // 0.9617966939259756 (2/(3 ln 2))
inline constexpr double CP_H = 0x1.ec709ep-1;           // 0.9617967009544373
inline constexpr double CP_L = -0x1.e2fe0145b01f5p-28;  // -7.028461650952758e-09
inline constexpr double OVT = 0x1.71547652b82fep-54;    // 8.008566259537294e-17
inline constexpr double P1 = 0x1.555555555553ep-3;      // 0.16666666666666602
inline constexpr double P2 = -0x1.6c16c16bebd93p-9;     // -0.0027777777777015593
inline constexpr double P3 = 0x1.1566aaf25de2cp-14;     // 6.613756321437934e-05
inline constexpr double P4 = -0x1.bbd41c5d26bf1p-20;    // -1.6533902205465252e-06
inline constexpr double P5 = 0x1.6376972bea4d0p-25;     // 4.1381367970572385e-08
inline constexpr double TWOM54 = 0x1p-54;               // 5.551115123125783e-17
inline constexpr std::int32_t TWOM54_EXPONENT = EXP_BIAS - exponent_field(TWOM54);
inline constexpr double Z_OVERFLOW = 1024.0;    // y·log2(x) past which 2^z overflows
inline constexpr double Z_UNDERFLOW = -1075.0;  // and below which it is +0.0

// The interval of ax's top fraction bits: j <= SQRT3_HALF_FRACTION gives k = 0, j below
// SQRT3_FRACTION k = 1, the rest k = 0 with ax one binade lower.
inline constexpr std::int32_t SQRT3_HALF_FRACTION = 0x3988E;  // fraction hi bits of sqrt(3/2)
inline constexpr std::int32_t SQRT3_FRACTION = 0xBB67A;       // fraction hi bits of sqrt(3)
// The same bounds on ax1 = 1.fraction, as doubles: ax1 < K1_FROM is j <= SQRT3_HALF_FRACTION,
// ax1 < WRAP_FROM is j < SQRT3_FRACTION.
inline constexpr double K1_FROM = from_words(ONE_HI | (SQRT3_HALF_FRACTION + 1), 0);
inline constexpr double WRAP_FROM = from_words(ONE_HI | SQRT3_FRACTION, 0);
inline constexpr std::uint64_t BP_K1_BIT = bits(BP1) ^ ONE_BITS;  // 1.5 = 1.0 | this bit

// t_h's high word: half of hi(ax) with the exponent bias restored, plus the leading bit of
// bp[k] (k = 1 adds 0.5 at bit 18).
inline constexpr std::int32_t T_H_EXPONENT_HI = 0x2000'0000;
inline constexpr std::int32_t T_H_LEADING_HI = 0x0008'0000;
inline constexpr int T_H_K_SHIFT = 18;
inline constexpr std::int32_t T_H_K1_HI = 1 << T_H_K_SHIFT;
// The same as whole patterns: t_h for k = 0 less hi(ax) >> 1, and what k = 1 adds.
inline constexpr std::uint64_t T_H_BASE = std::uint64_t{T_H_EXPONENT_HI + T_H_LEADING_HI}
                                          << HI_WORD_SHIFT;
inline constexpr std::uint64_t T_H_K1 = std::uint64_t{T_H_K1_HI} << HI_WORD_SHIFT;

static_assert(K1_FROM == 0x1.3988fp+0 && WRAP_FROM == 0x1.bb67ap+0);
static_assert((ONE_BITS | BP_K1_BIT) == bits(BP1) && (T_H_BASE & T_H_K1) == 0);
static_assert(TWO53_EXPONENT == 53 && TWOM54_EXPONENT == 54 && TWO54_EXPONENT == 54);
static_assert(ONE_HI == 0x3FF0'0000);

}  // namespace mcn::numeric::constants
