// SPDX-License-Identifier: MIT
# host_matherr_thunk: the module's only way into the host, one body for both x86-64 ABIs.
#
# Live on entry: the caller's arguments in their registers, on Windows the 32-byte shadow
# space, then any stack arguments above the return address. None of them is touched: the
# thunk works in rax, r10 and r11 only, which carry no argument in either ABI (rax would
# hold the vector count of a System V variadic call; the hook is not variadic). The host's
# call-out convention receives the fixed values in r10 and r11. The transfer is a jmp, not
# a call, so the host entry returns straight to our caller and finds the caller's stack as
# the caller set it up. Offsets and values come from the public header; the symbol
# directives from the ABI file the build chooses.

#include "qodx4471.h"
#include MCN_ABI_FILE

        .text
        MCN_FUNCTION(host_matherr_thunk)
        MCN_HIDDEN(host_matherr_thunk)
        .p2align 4
host_matherr_thunk:
        movq    host_context(%rip), %r11                        # read afresh at every call
        testq   %r11, %r11
        jz      .Lno_host
        movq    MCN_CONTEXT_FLAGS_OFFSET(%r11), %r10            # host_flags
        testq   %r10, %r10
        jz      .Lno_host
        movq    MCN_CONTEXT_INTERFACE_OFFSET(%r11), %rax        # host_interface
        testq   %rax, %rax
        jz      .Lno_host
        movq    MCN_INTERFACE_ENTRY_TABLE_OFFSET(%rax), %rax    # host_entry_table
        testq   %rax, %rax
        jz      .Lno_host
        movq    MCN_ENTRY_TABLE_CALLOUT_OFFSET(%rax), %rax      # host_callout_entry
        testq   %rax, %rax
        jz      .Lno_host
        movb    $MCN_CALLOUT_FLAG_SET, MCN_FLAGS_CALLOUT_BYTE(%r10)  # one byte, never read
        movl    $MCN_CALLOUT_FIRST_VALUE, %r10d
        movl    $MCN_CALLOUT_SECOND_VALUE, %r11d
        jmp     *%rax                           # tail jump: the host returns to our caller
.Lno_host:
        xorl    %eax, %eax                      # nothing to call: touch nothing, return 0
        ret
        MCN_END(host_matherr_thunk)

        MCN_END_OF_FILE
