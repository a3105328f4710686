// SPDX-License-Identifier: MIT
// The choice of variants on x86-64: what each processor and cap give.
#include <gtest/gtest.h>

#include "numeric/variant.hpp"

namespace mcn::numeric {
namespace {

constexpr cpu_features SSE2_ONLY{false, false, false};
constexpr cpu_features FMA_ONLY{false, true, false};   // FMA and AVX, but not AVX2
constexpr cpu_features AVX2_ONLY{true, false, false};  // AVX2 without FMA
constexpr cpu_features AVX2_FMA{true, true, false};
constexpr cpu_features AVX512_FMA{true, true, true};
constexpr cpu_features AVX512_NO_FMA{true, false, true};

struct choice_case {
  cpu_features cpu;
  isa cap;
  variants want;
  const char* why;
};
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

TEST(VariantChoice, ChosenByTheProcessorUnderTheCap) {
  for (const auto& c : choice_cases) {
    SCOPED_TRACE(c.why);
    const variants v = choose_variants(c.cpu, c.cap);
    EXPECT_EQ(v.power_array, c.want.power_array);
    EXPECT_EQ(v.log_array, c.want.log_array);
    EXPECT_EQ(v.log_fma, c.want.log_fma);
    // The stored word gives the choice back.
    const variants back = detail::unpack_variants(detail::pack_variants(v));
    EXPECT_EQ(back.power_array, v.power_array);
    EXPECT_EQ(back.log_array, v.log_array);
    EXPECT_EQ(back.log_fma, v.log_fma);
    EXPECT_NE(detail::pack_variants(v), 0u) << "0 is the word of no choice yet";
  }
}

}  // namespace
}  // namespace mcn::numeric
