# Recording host entries and a probing caller for the thunk tests, Microsoft x64 ABI.
#
# Each entry stores its id, then the integer argument registers (rcx, rdx, r8, r9 in slots
# 0-3), r10, r11, all of xmm0-xmm7, the return address at [rsp], rsp itself and the first
# stack argument slots into host_capture, plus callout_flag as it stands on entry. Stack
# arguments start at rsp+40: above the return address lies the caller's 32-byte shadow space.
# Only rax is used as scratch: it carries no argument, and the thunk leaves the jump target
# in it. The entry returns host_capture.result in rax and host_capture.result_xmm0 in xmm0.

#include "tests/module/host_entry.hpp"

        .text

        .globl  host_entry_first
host_entry_first:
        movq    $MCN_ENTRY_FIRST, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord

        .globl  host_entry_second
host_entry_second:
        movq    $MCN_ENTRY_SECOND, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord

        .globl  host_entry_wrong
host_entry_wrong:
        movq    $MCN_ENTRY_WRONG, host_capture+MCN_CAP_ENTRY_ID(%rip)
        jmp     .Lrecord

# The shared body; the jumps above leave rsp as the caller's call set it.
.Lrecord:
        movq    %rcx, host_capture+MCN_CAP_INT_REGS+0x00(%rip)
        movq    %rdx, host_capture+MCN_CAP_INT_REGS+0x08(%rip)
        movq    %r8, host_capture+MCN_CAP_INT_REGS+0x10(%rip)
        movq    %r9, host_capture+MCN_CAP_INT_REGS+0x18(%rip)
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
        movq    0x28(%rsp), %rax                # past the return address and the shadow space
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x00(%rip)
        movq    0x30(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x08(%rip)
        movq    0x38(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x10(%rip)
        movq    0x40(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x18(%rip)
        movq    0x48(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x20(%rip)
        movq    0x50(%rsp), %rax
        movq    %rax, host_capture+MCN_CAP_STACK_ARGS+0x28(%rip)
        # callout_flag through the current context, so the test sees it was set before the jump.
        movq    $MCN_FLAG_UNREADABLE, host_capture+MCN_CAP_FLAG_AT_ENTRY(%rip)
        movq    host_context(%rip), %rax
        testq   %rax, %rax
        jz      1f
        movq    8(%rax), %rax                   # context+0x008: host_flags
        testq   %rax, %rax
        jz      1f
        movzbl  1(%rax), %eax                   # callout_flag
        movq    %rax, host_capture+MCN_CAP_FLAG_AT_ENTRY(%rip)
1:
        addq    $1, host_capture+MCN_CAP_CALLS(%rip)
        movq    host_capture+MCN_CAP_RESULT_XMM0(%rip), %xmm0
        movq    host_capture+MCN_CAP_RESULT(%rip), %rax
        ret

# Calls the thunk as an ordinary caller would, keeping every argument register as received.
# The entry must then see exactly the return address and rsp noted here, less the push.
        .globl  thunk_probe_call
thunk_probe_call:
        subq    $40, %rsp                       # shadow space, and 16-byte alignment at the call
        leaq    2f(%rip), %rax
        movq    %rax, host_capture+MCN_CAP_PROBE_RETURN(%rip)
        movq    %rsp, host_capture+MCN_CAP_PROBE_SP(%rip)
        call    host_matherr_thunk
2:
        addq    $40, %rsp
        ret
