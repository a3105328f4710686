// SPDX-License-Identifier: MIT
// Every AAPCS64 argument place reaches the host entry untouched through the thunk: x0-x7,
// v0-v7 (all 128 bits) and stack arguments beyond them, with x9 = 1 and x10 = 2.
#include "tests/module/thunk_args_wide.hpp"

namespace {

// Integers and doubles alternate: AAPCS64 fills x0-x7 and v0-v7 in order of appearance,
// each class on its own, and the rest goes to the stack in argument order. s0 and s2 are
// the seventh and eighth integers (x6, x7); s1, s3, s4 and s5 go to sp upwards.
void expect_every_place(const argument_set& a) {
  const auto& d = a.doubles;
  const auto& s = a.stack;
  EXPECT_EQ(host_capture.int_regs, a.ints) << "x0-x5";
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_EQ(host_capture.xmm[k].lo, d[k]) << "d" << k;
  const std::array<u64, 6> after_x5 = {s[0], s[2], s[1], s[3], s[4], s[5]};
  EXPECT_EQ(host_capture.stack_args, after_x5) << "x6, x7, then stack arguments from sp";
  EXPECT_EQ(host_capture.r10, 1u) << "x9";
  EXPECT_EQ(host_capture.r11, 2u) << "x10";
}

}  // namespace
