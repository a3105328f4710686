// SPDX-License-Identifier: MIT
// The choice of variants on x86-64: what each processor and cap give.
#include "tests/numeric/variant_choice.hpp"

namespace mcn::numeric {
namespace {

// The positional values are AVX2, FMA and AVX-512, in that order, so swapping two would silently
// describe another processor.
constexpr cpu_features SSE2_ONLY{false, false, false};
constexpr cpu_features FMA_ONLY{false, true, false};   // FMA and AVX, but not AVX2
constexpr cpu_features AVX2_ONLY{true, false, false};  // AVX2 without FMA
constexpr cpu_features AVX2_FMA{true, true, false};
constexpr cpu_features AVX512_FMA{true, true, true};
// Tells the two array choices apart: power_array keeps AVX-512 here, while log_array, whose AVX2
// and AVX-512 forms both need FMA, drops to sse2.
constexpr cpu_features AVX512_NO_FMA{true, false, true};

// Each row's expected triple is power_array, log_array, log_fma. The cap bounds log_fma too:
// FMA_ONLY gives true under avx512 but false under sse2, with both arrays at sse2 either way.
constexpr choice_case choice_cases[] = {
    {SSE2_ONLY, isa::avx512, {isa::sse2, isa::sse2, false}, "baseline: every cap is above it"},
    {SSE2_ONLY, isa::sse2, {isa::sse2, isa::sse2, false}, "baseline under its own cap"},
    {FMA_ONLY, isa::avx512, {isa::sse2, isa::sse2, true}, "FMA alone serves only the scalar log"},
    {FMA_ONLY, isa::sse2, {isa::sse2, isa::sse2, false}, "sse2 means the portable log"},
    {AVX2_ONLY, isa::avx512, {isa::avx2, isa::sse2, false}, "log_array's AVX2 needs FMA"},
    {AVX2_FMA, isa::avx512, {isa::avx2, isa::avx2, true}, "a cap above the processor"},
    {AVX2_FMA, isa::avx2, {isa::avx2, isa::avx2, true}, "a cap equal to the processor"},
    {AVX2_FMA, isa::sse2, {isa::sse2, isa::sse2, false}, "capped to the baseline"},
    {AVX512_FMA, isa::avx512, {isa::avx512, isa::avx512, true}, "no cap"},
    {AVX512_FMA, isa::avx2, {isa::avx2, isa::avx2, true}, "capped to AVX2, FMA kept"},
    {AVX512_FMA, isa::sse2, {isa::sse2, isa::sse2, false}, "capped to the baseline"},
    {AVX512_NO_FMA, isa::avx512, {isa::avx512, isa::sse2, false}, "log_array's AVX-512 needs FMA"},
    {AVX512_FMA, isa::neon, {isa::avx512, isa::avx512, true}, "AArch64's name caps nothing"},
};

// The checks are non-fatal, so a failing row is reported with its text and the rows after it still
// run.
TEST(VariantChoice, ChosenByTheProcessorUnderTheCap) { expect_choices(choice_cases); }

}  // namespace
}  // namespace mcn::numeric
