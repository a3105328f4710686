# host_matherr_thunk for the System V x86-64 ABI.
#
# Live on entry: the caller's arguments in rdi, rsi, rdx, rcx, r8, r9 and xmm0-xmm7, its
# stack arguments above the return address. None of them is touched: the thunk works in
# rax, r10 and r11 only, which carry no argument in a non-variadic call (rax would hold the
# vector count of a variadic one; the hook is not variadic). The host's call-out convention
# receives the fixed values in r10 (1) and r11 (2). The transfer is a jmp, not a call, so
# the host entry returns straight to our caller and sees the caller's stack unchanged.

        .text
        .globl  host_matherr_thunk
        .hidden host_matherr_thunk
        .type   host_matherr_thunk, @function
        .p2align 4
host_matherr_thunk:
        movq    host_context(%rip), %r11        # the context, read afresh at every call
        testq   %r11, %r11
        jz      .Lno_host
        movq    8(%r11), %r10                   # context+0x008: host_flags
        testq   %r10, %r10
        jz      .Lno_host
        movq    0(%r11), %rax                   # context+0x000: host_interface
        testq   %rax, %rax
        jz      .Lno_host
        movq    8(%rax), %rax                   # host_interface+0x008: host_entry_table
        testq   %rax, %rax
        jz      .Lno_host
        movq    16(%rax), %rax                  # third slot: host_callout_entry
        testq   %rax, %rax
        jz      .Lno_host
        movb    $1, 1(%r10)                     # callout_flag: one byte store, never read
        movl    $1, %r10d                       # first fixed value
        movl    $2, %r11d                       # second fixed value
        jmp     *%rax                           # tail jump: the host returns to our caller
.Lno_host:
        xorl    %eax, %eax                      # nothing to call: touch nothing, return 0
        ret
        .size   host_matherr_thunk, .-host_matherr_thunk

        .section .note.GNU-stack,"",@progbits
