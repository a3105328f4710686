// SPDX-License-Identifier: MIT
// read_cpu_features against the compiler runtime's own reading of cpuid and XCR0.
#include "numeric/cpu_features.hpp"

#include <gtest/gtest.h>

namespace mcn::numeric {
namespace {

TEST(CpuFeatures, AgreeWithTheCompilerRuntime) {
  __builtin_cpu_init();
  const cpu_features f = read_cpu_features();
  EXPECT_EQ(f.avx2, __builtin_cpu_supports("avx2") != 0);
  EXPECT_EQ(f.fma, __builtin_cpu_supports("fma") != 0);
  const bool avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl");
  EXPECT_EQ(f.avx512, avx512);
}

}  // namespace
}  // namespace mcn::numeric
