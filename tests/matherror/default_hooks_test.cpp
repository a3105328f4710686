// SPDX-License-Identifier: MIT
// The library's own matherrf and matherrl, in a program that does not replace them: each
// returns 1 and leaves the record alone, so a record mode ends with the substitute.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "matherror/math_error_support.hpp"
#include "tests/matherror/test_values.hpp"

namespace mcn::test {
namespace {

template <class Record>
std::array<unsigned char, sizeof(Record)> bytes_of(const Record& r) {
  std::array<unsigned char, sizeof(Record)> out;
  const auto* b = reinterpret_cast<const unsigned char*>(&r);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = b[i];
  return out;
}

// A hook and its _ex entry, each handed a record full of a pattern: 1, and not a byte moved.
template <class Record>
void expect_one_and_record_alone(int (*hook)(Record*), int (*hook_ex)(Record*)) {
  Record r;
  auto* b = reinterpret_cast<unsigned char*>(&r);
  for (std::size_t i = 0; i < sizeof(Record); ++i) b[i] = static_cast<unsigned char>(0x30 + i);
  const auto before = bytes_of(r);
  EXPECT_EQ(hook(&r), 1);
  EXPECT_EQ(hook_ex(&r), 1);
  EXPECT_EQ(bytes_of(r), before);
}

TEST(DefaultHooks, ReturnOneAndLeaveTheRecordAlone) {
  expect_one_and_record_alone(&matherrf, &__libm_matherrf_ex);
  expect_one_and_record_alone(&matherrl, &__libm_matherrl_ex);
}

TEST(DefaultHooks, AreTheHookSlots) {
  EXPECT_EQ(matherror::matherr_hook_float, &matherrf);
  EXPECT_EQ(matherror::matherr_hook_long_double, &matherrl);
}

// Through the default hooks the record's retval, still the substitute, is copied back.
TEST(DefaultHooks, RecordModesEndWithTheSubstitute) {
  struct run {
    std::int32_t mode;
    std::uint32_t tag;
    precision prec;
    value_bits want;
  };
  constexpr run runs[] = {
      {0, 4, precision::f32, NEG_FLT_MAX},  // logf pole
      {1, 4, precision::f32, NEG_INF},
      {0, 0, precision::f80, NEG_FLT_MAX},  // logl pole
      {1, 0, precision::f80, NEG_INF},
  };
  for (const run& c : runs) {
    SCOPED_TRACE(::testing::Message() << "tag " << c.tag << " mode " << c.mode);
    slot x(c.prec, POS_ZERO), r(c.prec, THREE);
    {
      mode_guard mode(c.mode);
      math_error_support(x.data(), x.data(), r.data(), c.tag);
    }
    EXPECT_TRUE(holds(r, c.want));
  }
}

TEST(ModeWord, IsExceptionModeAtLoad) { EXPECT_EQ(matherror::lib_version_mode, 3); }

}  // namespace
}  // namespace mcn::test
