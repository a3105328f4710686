// SPDX-License-Identifier: MIT
// The choice of variants on AArch64: what each processor and cap give.
#include <gtest/gtest.h>

#include "numeric/variant.hpp"

namespace mcn::numeric {
namespace {

constexpr cpu_features ASIMD{.fma = true, .asimd = true};  // every AArch64 Linux processor
constexpr cpu_features FP_ONLY{.fma = true};               // no Advanced SIMD reported

struct choice_case {
  cpu_features cpu;
  isa cap;
  variants want;
  const char* why;
};
constexpr choice_case choice_cases[] = {
    {ASIMD, isa::avx512, {isa::neon, isa::neon, true}, "no cap: Advanced SIMD, FMA log"},
    {ASIMD, isa::neon, {isa::neon, isa::neon, true}, "its own name"},
    {ASIMD, isa::sse2, {isa::neon, isa::neon, true}, "an x86-64 name caps nothing"},
    {ASIMD, isa::avx2, {isa::neon, isa::neon, true}, "nor does another"},
    {FP_ONLY, isa::avx512, {isa::scalar, isa::scalar, true}, "no Advanced SIMD: scalar loops"},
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
  }
}

}  // namespace
}  // namespace mcn::numeric
