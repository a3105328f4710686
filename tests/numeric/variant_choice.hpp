// SPDX-License-Identifier: MIT
// The check of one instruction set's table of variant choices: what choose_variants gives
// for each processor and cap, and that the stored word gives the choice back. Each
// variant_choice_<isa>.cpp holds its table and calls expect_choices.
#pragma once

#include <gtest/gtest.h>

#include <span>

#include "numeric/variant.hpp"

namespace mcn::numeric {

struct choice_case {
  cpu_features cpu;
  isa cap;
  variants want;
  const char* why;
};

inline void expect_choices(std::span<const choice_case> cases) {
  for (const auto& c : cases) {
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

}  // namespace mcn::numeric
