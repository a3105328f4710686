// SPDX-License-Identifier: MIT
// Recording host entries and a probing caller for the thunk tests on AArch64 (AAPCS64).
//
// Each entry stores its id, then x0-x5 in the integer slots, the fixed values x9 and x10 in
// the slots of the first and second value, the return address in x30, sp itself, the places
// after the sixth integer register in order (x6, x7, then the first four stack slots), all of
// q0-q7 and callout_flag as it stands on entry into host_capture. Only x16 and x17 are
// scratch until x9 is stored: the thunk leaves nothing the entry needs in them. The entry
// returns host_capture.result in x0 and host_capture.result_xmm0 in d0.

#include "qodx4471.h"
#include "tests/module/host_entry.hpp"

        .text

        .globl  host_entry_first
        .type   host_entry_first, %function
host_entry_first:
        mov     x17, #MCN_ENTRY_FIRST
        b       .Lrecord
        .size   host_entry_first, .-host_entry_first

        .globl  host_entry_second
        .type   host_entry_second, %function
host_entry_second:
        mov     x17, #MCN_ENTRY_SECOND
        b       .Lrecord
        .size   host_entry_second, .-host_entry_second

        .globl  host_entry_wrong
        .type   host_entry_wrong, %function
host_entry_wrong:
        mov     x17, #MCN_ENTRY_WRONG
        b       .Lrecord
        .size   host_entry_wrong, .-host_entry_wrong

// The shared body; the branches above leave every register but x17 as the thunk left them.
.Lrecord:
        adrp    x16, host_capture
        add     x16, x16, #:lo12:host_capture
        str     x17, [x16, #MCN_CAP_ENTRY_ID]
        stp     x0, x1, [x16, #MCN_CAP_INT_REGS]
        stp     x2, x3, [x16, #MCN_CAP_INT_REGS + 0x10]
        stp     x4, x5, [x16, #MCN_CAP_INT_REGS + 0x20]
        str     x9, [x16, #MCN_CAP_R10]
        str     x10, [x16, #MCN_CAP_R11]
        str     x30, [x16, #MCN_CAP_RETURN]
        mov     x17, sp
        str     x17, [x16, #MCN_CAP_SP]
        stp     x6, x7, [x16, #MCN_CAP_STACK_ARGS]
        ldp     x17, x9, [sp]
        stp     x17, x9, [x16, #MCN_CAP_STACK_ARGS + 0x10]
        ldp     x17, x9, [sp, #0x10]
        stp     x17, x9, [x16, #MCN_CAP_STACK_ARGS + 0x20]
        stp     q0, q1, [x16, #MCN_CAP_XMM]
        stp     q2, q3, [x16, #MCN_CAP_XMM + 0x20]
        stp     q4, q5, [x16, #MCN_CAP_XMM + 0x40]
        stp     q6, q7, [x16, #MCN_CAP_XMM + 0x60]
        // callout_flag through the current context, so the test sees it was set before the jump.
        mov     x17, #MCN_FLAG_UNREADABLE
        str     x17, [x16, #MCN_CAP_FLAG_AT_ENTRY]
        adrp    x17, host_context
        ldr     x17, [x17, #:lo12:host_context]
        cbz     x17, 1f
        ldr     x17, [x17, #MCN_CONTEXT_FLAGS_OFFSET]
        cbz     x17, 1f
        ldrb    w17, [x17, #MCN_FLAGS_CALLOUT_BYTE]
        str     x17, [x16, #MCN_CAP_FLAG_AT_ENTRY]
1:
        ldr     x17, [x16, #MCN_CAP_CALLS]
        add     x17, x17, #1
        str     x17, [x16, #MCN_CAP_CALLS]
        ldr     d0, [x16, #MCN_CAP_RESULT_XMM0]
        ldr     x0, [x16, #MCN_CAP_RESULT]
        ret

// Calls the thunk as an ordinary caller would, keeping every argument register as received.
// The entry must then see exactly the return address and sp noted here: bl pushes nothing.
        .globl  thunk_probe_call
        .type   thunk_probe_call, %function
thunk_probe_call:
        stp     x29, x30, [sp, #-16]!
        mov     x29, sp
        adrp    x16, host_capture
        add     x16, x16, #:lo12:host_capture
        adr     x17, 2f
        str     x17, [x16, #MCN_CAP_PROBE_RETURN]
        mov     x17, sp
        str     x17, [x16, #MCN_CAP_PROBE_SP]
        bl      host_matherr_thunk
2:
        ldp     x29, x30, [sp], #16
        ret
        .size   thunk_probe_call, .-thunk_probe_call

        .section .note.GNU-stack,"",%progbits
