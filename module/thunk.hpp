// SPDX-License-Identifier: MIT
// The module's only way into the host: the double-precision matherr hook.
#pragma once

extern "C" {
// Sets callout_flag in host memory and tail-jumps to host_callout_entry with every argument
// register and the stack as the caller left them, plus the fixed values 1 and 2 in r10 and
// r11 (x9 and x10 on AArch64). Returns what the entry returns; returns 0 without touching
// anything when the handshake has not happened or an address on the way is null.
int host_matherr_thunk(void* record);
}
