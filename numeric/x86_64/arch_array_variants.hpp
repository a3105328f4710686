// SPDX-License-Identifier: MIT
// The variants of power_array and log_array on x86-64, by the instruction set each runs on,
// narrowest first: SSE2, the baseline every x86-64 processor runs, then AVX2 and AVX-512
// (log_array's with FMA). For the dispatch (variant_for) and the tests, which run every row
// the processor can.
#pragma once

#include "numeric/log_array.hpp"
#include "numeric/power_array.hpp"
#include "numeric/variant.hpp"

namespace mcn::numeric::detail {

constexpr isa_variant<power_array_variant> POWER_ARRAY_VARIANTS[] = {
    {isa::sse2, power_array_sse2},
    {isa::avx2, power_array_avx2},
    {isa::avx512, power_array_avx512},
};
constexpr isa_variant<log_array_variant> LOG_ARRAY_VARIANTS[] = {
    {isa::sse2, log_array_sse2},
    {isa::avx2, log_array_avx2},
    {isa::avx512, log_array_avx512},
};

}  // namespace mcn::numeric::detail
