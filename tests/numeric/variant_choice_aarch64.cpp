// SPDX-License-Identifier: MIT
// The choice of variants on AArch64: what each processor and cap give.
#include "tests/numeric/variant_choice.hpp"

namespace mcn::numeric {
namespace {

constexpr cpu_features ASIMD{.fma = true, .asimd = true};  // every AArch64 Linux processor
constexpr cpu_features FP_ONLY{.fma = true};               // no Advanced SIMD reported

constexpr choice_case choice_cases[] = {
    {ASIMD, isa::avx512, {isa::neon, isa::neon, true}, "no cap: Advanced SIMD, FMA log"},
    {ASIMD, isa::neon, {isa::neon, isa::neon, true}, "its own name"},
    {ASIMD, isa::sse2, {isa::neon, isa::neon, true}, "an x86-64 name caps nothing"},
    {ASIMD, isa::avx2, {isa::neon, isa::neon, true}, "nor does another"},
    {FP_ONLY, isa::avx512, {isa::scalar, isa::scalar, true}, "no Advanced SIMD: scalar loops"},
};

TEST(VariantChoice, ChosenByTheProcessorUnderTheCap) { expect_choices(choice_cases); }

}  // namespace
}  // namespace mcn::numeric
