// SPDX-License-Identifier: MIT
// Every System V argument place reaches the host entry untouched through the thunk: the six
// integer registers, xmm0-xmm7 and stack arguments beyond them, with r10 = 1 and r11 = 2.
#include "tests/module/thunk_args_wide.hpp"

namespace {

// Integers and doubles alternate: System V fills rdi, rsi, rdx, rcx, r8, r9 and xmm0-xmm7 in
// order of appearance, each class on its own, and the rest goes to the stack in argument
// order. s0-s5 are the seventh integer and the ninth double onwards, at rsp+8 upwards.
void expect_every_place(const argument_set& a) {
  const auto& d = a.doubles;
  EXPECT_EQ(host_capture.int_regs, a.ints) << "rdi, rsi, rdx, rcx, r8, r9";
  for (std::size_t k = 0; k < d.size(); ++k) EXPECT_EQ(host_capture.xmm[k].lo, d[k]) << "xmm" << k;
  EXPECT_EQ(host_capture.stack_args, a.stack) << "stack arguments from rsp+8";
  EXPECT_EQ(host_capture.r10, 1u);
  EXPECT_EQ(host_capture.r11, 2u);
}

}  // namespace
