// SPDX-License-Identifier: MIT
// host_matherr_thunk on AArch64 (AAPCS64, ELF).
//
// Live on entry: the caller's arguments in x0-x7 and v0-v7, the indirect result register
// x8, any stack arguments at sp, and the caller's return address in x30. None of them is
// touched: the thunk works in x9, x10, x16 and x17 only, temporaries that carry nothing in
// a call. The host's call-out convention receives the fixed values in x9 and x10, which
// nothing between our branch and the host entry may clobber (linker veneers and PLT stubs
// may use x16 and x17, never x9 and x10). The transfer is br, not blr, so x30 still holds
// our caller's return address and the host entry returns straight there, finding the
// stack as the caller set it up; it branches through x16, the register form that an entry
// with a BTI landing pad (bti c) accepts. Offsets and values come from the public header.

#include "qodx4471.h"

        .text
        .globl  host_matherr_thunk
        .type   host_matherr_thunk, %function
        .hidden host_matherr_thunk
        .p2align 4
host_matherr_thunk:
        adrp    x17, host_context                               // read afresh at every call
        ldr     x17, [x17, #:lo12:host_context]
        cbz     x17, .Lno_host
        ldr     x9, [x17, #MCN_CONTEXT_FLAGS_OFFSET]            // host_flags
        cbz     x9, .Lno_host
        ldr     x16, [x17, #MCN_CONTEXT_INTERFACE_OFFSET]       // host_interface
        cbz     x16, .Lno_host
        ldr     x16, [x16, #MCN_INTERFACE_ENTRY_TABLE_OFFSET]   // host_entry_table
        cbz     x16, .Lno_host
        ldr     x16, [x16, #MCN_ENTRY_TABLE_CALLOUT_OFFSET]     // host_callout_entry
        cbz     x16, .Lno_host
        mov     w10, #MCN_CALLOUT_FLAG_SET
        strb    w10, [x9, #MCN_FLAGS_CALLOUT_BYTE]              // one byte, never read
        mov     x9, #MCN_CALLOUT_FIRST_VALUE
        mov     x10, #MCN_CALLOUT_SECOND_VALUE
        br      x16                             // tail jump: the host returns to our caller
.Lno_host:
        mov     w0, #0                          // nothing to call: touch nothing, return 0
        ret
        .size   host_matherr_thunk, .-host_matherr_thunk

        .section .note.GNU-stack,"",%progbits
