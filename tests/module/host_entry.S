// SPDX-License-Identifier: MIT
# Recording host entries and a probing caller for the thunk tests, one body for both ABIs.
#
# Each entry stores its id, then every integer argument register in ABI order, r10, r11,
# all of xmm0-xmm7, the return address at [rsp], rsp itself and the first stack argument
# slots into host_capture, plus callout_flag as it stands on entry. On Windows the stack
# arguments start past the caller's 32-byte shadow space. Only rax is used as scratch: it
# carries no argument in a non-variadic call, and the thunk leaves the jump target in it.
# The entry returns host_capture.result in rax and host_capture.result_xmm0 in xmm0.

#include "qodx4471.h"
#include "tests/module/host_entry.hpp"
#include MCN_ABI_FILE

        .text

        MCN_FUNCTION(host_entry_first)
host_entry_first:
        movq    $MCN_ENTRY_FIRST, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord
        MCN_END(host_entry_first)

        MCN_FUNCTION(host_entry_second)
host_entry_second:
        movq    $MCN_ENTRY_SECOND, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord
        MCN_END(host_entry_second)

        MCN_FUNCTION(host_entry_wrong)
host_entry_wrong:
        movq    $MCN_ENTRY_WRONG, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord
        MCN_END(host_entry_wrong)

# The shared body; the jumps above leave rsp as the caller's call set it.
.Lrecord:
        movq    MCN_ARG0, host_capture+MCN_CAP_INT_REGS+0x00(%rip)
        movq    MCN_ARG1, host_capture+MCN_CAP_INT_REGS+0x08(%rip)
        movq    MCN_ARG2, host_capture+MCN_CAP_INT_REGS+0x10(%rip)
        movq    MCN_ARG3, host_capture+MCN_CAP_INT_REGS+0x18(%rip)
#if MCN_INT_ARG_COUNT > 4
        movq    MCN_ARG4, host_capture+MCN_CAP_INT_REGS+0x20(%rip)
        movq    MCN_ARG5, host_capture+MCN_CAP_INT_REGS+0x28(%rip)
#endif
        movq    %r10, host_capture+MCN_CAP_R10(%rip)
        movq    %r11, host_capture+MCN_CAP_R11(%rip)
        movdqu  %xmm0, host_capture+MCN_CAP_XMM+0x00(%rip)
        movdqu  %xmm1, host_capture+MCN_CAP_XMM+0x10(%rip)
        movdqu  %xmm2, host_capture+MCN_CAP_XMM+0x20(%rip)
        movdqu  %xmm3, host_capture+MCN_CAP_XMM+0x30(%rip)
        movdqu  %xmm4, host_capture+MCN_CAP_XMM+0x40(%rip)
        movdqu  %xmm5, host_capture+MCN_CAP_XMM+0x50(%rip)
        movdqu  %xmm6, host_capture+MCN_CAP_XMM+0x60(%rip)
        movdqu  %xmm7, host_capture+MCN_CAP_XMM+0x70(%rip)
        movq    %rsp, host_capture+MCN_CAP_SP(%rip)
        movq    (%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_RETURN(%rip)
        movq    MCN_STACK_ARGS+0x00(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x00(%rip)
        movq    MCN_STACK_ARGS+0x08(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x08(%rip)
        movq    MCN_STACK_ARGS+0x10(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x10(%rip)
        movq    MCN_STACK_ARGS+0x18(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x18(%rip)
        movq    MCN_STACK_ARGS+0x20(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x20(%rip)
        movq    MCN_STACK_ARGS+0x28(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x28(%rip)
        # callout_flag through the current context, so the test sees it was set before the jump.
        movq    $MCN_FLAG_UNREADABLE, host_capture+MCN_CAP_FLAG_AT_ENTRY(%rip)
        movq    host_context(%rip), %rax
        testq   %rax, %rax
        jz      1f
        movq    MCN_CONTEXT_FLAGS_OFFSET(%rax), %rax
        testq   %rax, %rax
        jz      1f
        movzbl  MCN_FLAGS_CALLOUT_BYTE(%rax), %eax
        movq    %rax, host_capture+MCN_CAP_FLAG_AT_ENTRY(%rip)
1:
        addq    $1, host_capture+MCN_CAP_CALLS(%rip)
        movq    host_capture+MCN_CAP_RESULT_XMM0(%rip), %xmm0
        movq    host_capture+MCN_CAP_RESULT(%rip), %rax
        ret

# Calls the thunk as an ordinary caller would, keeping every argument register as received.
# The entry must then see exactly the return address and rsp noted here, less the push.
        MCN_FUNCTION(thunk_probe_call)
thunk_probe_call:
        subq    $MCN_CALL_FRAME, %rsp
        leaq    2f(%rip), %rax
        movq    %rax, host_capture+MCN_CAP_PROBE_RETURN(%rip)
        movq    %rsp, host_capture+MCN_CAP_PROBE_SP(%rip)
        call    host_matherr_thunk
2:
        addq    $MCN_CALL_FRAME, %rsp
        ret
        MCN_END(thunk_probe_call)

        MCN_END_OF_FILE
