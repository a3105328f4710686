// SPDX-License-Identifier: MIT
// The variants of power_array and log_array on AArch64, by the instruction set each runs on:
// the scalar loops first, the baseline for a processor without Advanced SIMD, then Advanced
// SIMD. For the dispatch (variant_for) and the tests, which run every row the processor can.
#pragma once

#include "numeric/log_array.hpp"
#include "numeric/power_array.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric::detail {

constexpr isa_variant<power_array_variant> POWER_ARRAY_VARIANTS[] = {
    {isa::scalar, power_array_scalar},
    {isa::neon, power_array_neon},
};
constexpr isa_variant<log_array_variant> LOG_ARRAY_VARIANTS[] = {
    {isa::scalar, log_array_scalar},
    {isa::neon, log_array_neon},
};

}  // namespace mcn::numeric::detail
