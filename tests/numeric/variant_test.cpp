// SPDX-License-Identifier: MIT
// The choice of variants: how a setting names a cap, and that the numeric library applies
// the cap its environment names (ctest runs this program once per setting, with the cap it
// must find in MCN_TEST_EXPECTED_CAP); what each processor gives under each cap is the
// instruction set's part, variant_choice_<isa>.cpp. Only the C interface and header-only
// helpers are used, so the test links the installed library.
#include "numeric/variant.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "qodx4471_numeric.h"

namespace mcn::numeric {
namespace {

struct cap_case {
  const char* text;
  isa want;
};
constexpr cap_case cap_cases[] = {
    {"sse2", isa::sse2},    {"avx2", isa::avx2},  {"avx512", isa::avx512},
    {"SSE2", isa::sse2},    {"Avx2", isa::avx2},  {nullptr, isa::avx512},  // unset
    {"", isa::avx512},      {"avx", isa::avx512}, {"avx2 ", isa::avx512},
    {"avx22", isa::avx512}, {"sse", isa::avx512}, {"avx1024", isa::avx512},
    {"neon", isa::neon},    {"NEON", isa::neon},  {"scalar", isa::avx512},  // not a cap
};

TEST(VariantChoice, CapNamedBySetting) {
  for (const auto& c : cap_cases) {
    SCOPED_TRACE(c.text == nullptr ? "(unset)" : c.text);
    EXPECT_EQ(isa_cap_from_text(c.text), c.want);
  }
}

TEST(VariantChoice, IsaNames) {
  EXPECT_STREQ(isa_name(isa::sse2), "sse2");
  EXPECT_STREQ(isa_name(isa::avx2), "avx2");
  EXPECT_STREQ(isa_name(isa::avx512), "avx512");
  EXPECT_STREQ(isa_name(isa::neon), "neon");
  EXPECT_STREQ(isa_name(isa::scalar), "scalar");
}

// The numeric library's choice under the environment this process was started with, seen
// through its C interface. ctest names the cap the setting must give; run by hand without
// it, the test expects the setting's own.
TEST(VariantChoice, LibraryAppliesTheEnvironmentsCap) {
  const char* expected = std::getenv("MCN_TEST_EXPECTED_CAP");
  const isa cap =
      isa_cap_from_text(expected != nullptr ? expected : std::getenv("QODX4471_MAX_ISA"));
  EXPECT_STREQ(mcn_numeric_isa(), isa_name(choose_variants(read_cpu_features(), cap).power_array));
}

}  // namespace
}  // namespace mcn::numeric
