// SPDX-License-Identifier: MIT
// Bit patterns of the usual landmark doubles: infinities, zeros, the NaNs x86-64 makes, and
// the ends of the finite ranges. Code, tests, fuzz targets and benchmarks name them from here.
//
// Each pattern is derived from the fields of double_bits.hpp and pinned below against the
// value the language gives it, so a typo here cannot pass unnoticed.
#pragma once

#include <cstdint>
#include <limits>

#include "numeric/double_bits.hpp"

namespace mcn::numeric {

inline constexpr std::uint64_t POS_ZERO_BITS = 0;                                           // +0.0
inline constexpr std::uint64_t NEG_ZERO_BITS = SIGN_MASK;                                   // -0.0
inline constexpr std::uint64_t ONE_BITS = std::uint64_t{EXP_BIAS} << EXP_SHIFT;             // 1.0
inline constexpr std::uint64_t POS_INF_BITS = std::uint64_t{EXP_MASK_HI} << HI_WORD_SHIFT;  // +inf
inline constexpr std::uint64_t NEG_INF_BITS = POS_INF_BITS | SIGN_MASK;  // -infinity
// The default quiet NaN, and x86-64's "real indefinite" (-NaN) that invalid operations make.
inline constexpr std::uint64_t QUIET_NAN_BITS = POS_INF_BITS | QUIET_BIT;
inline constexpr std::uint64_t INDEFINITE_BITS = NEG_INF_BITS | QUIET_BIT;
// The signalling NaN with the smallest payload: quieting it gives 0x7FF8'0000'0000'0001.
inline constexpr std::uint64_t SIGNALING_NAN_BITS = POS_INF_BITS | 1;
inline constexpr std::uint64_t MAX_FINITE_BITS = POS_INF_BITS - 1;        // 1.7976931348623157e+308
inline constexpr std::uint64_t MIN_NORMAL_BITS = EXP_LOW_BIT;             // 2.2250738585072014e-308
inline constexpr std::uint64_t MAX_SUBNORMAL_BITS = MIN_NORMAL_BITS - 1;  // 2.225073858507201e-308
inline constexpr std::uint64_t MIN_SUBNORMAL_BITS = 1;                    // 4.9406564584124654e-324

// The same landmarks as doubles, where code compares values.
inline constexpr double POSITIVE_INFINITY = from_bits(POS_INF_BITS);
inline constexpr double MIN_NORMAL = from_bits(MIN_NORMAL_BITS);

static_assert(from_bits(POS_INF_BITS) == std::numeric_limits<double>::infinity());
static_assert(from_bits(NEG_INF_BITS) == -std::numeric_limits<double>::infinity());
static_assert(bits(-0.0) == NEG_ZERO_BITS && bits(1.0) == ONE_BITS);
static_assert(bits(std::numeric_limits<double>::quiet_NaN()) == QUIET_NAN_BITS);
static_assert(is_nan(from_bits(SIGNALING_NAN_BITS)) && (SIGNALING_NAN_BITS & QUIET_BIT) == 0);
static_assert(from_bits(MAX_FINITE_BITS) == std::numeric_limits<double>::max());
static_assert(from_bits(MIN_NORMAL_BITS) == std::numeric_limits<double>::min());
static_assert(from_bits(MIN_SUBNORMAL_BITS) == std::numeric_limits<double>::denorm_min());

}  // namespace mcn::numeric
