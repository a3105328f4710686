// SPDX-License-Identifier: MIT
// Bit-exact comparisons for tests: values are compared by their patterns, failures print hex.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace mcn::test {

inline ::testing::AssertionResult same_bits(double got, std::uint64_t want) {
  const auto g = std::bit_cast<std::uint64_t>(got);
  if (g == want) return ::testing::AssertionSuccess();
  char msg[128];
  std::snprintf(msg, sizeof msg, "got 0x%016llx (%.17g), want 0x%016llx (%.17g)",
                static_cast<unsigned long long>(g), got, static_cast<unsigned long long>(want),
                std::bit_cast<double>(want));
  return ::testing::AssertionFailure() << msg;
}

inline ::testing::AssertionResult same_bits(float got, std::uint32_t want) {
  const auto g = std::bit_cast<std::uint32_t>(got);
  if (g == want) return ::testing::AssertionSuccess();
  char msg[64];
  std::snprintf(msg, sizeof msg, "got 0x%08x, want 0x%08x", g, want);
  return ::testing::AssertionFailure() << msg;
}

constexpr double as_double(std::uint64_t b) { return std::bit_cast<double>(b); }
constexpr std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }

}  // namespace mcn::test
