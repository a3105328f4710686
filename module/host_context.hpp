// SPDX-License-Identifier: MIT
// The module's one piece of state: the host context of the last handshake.
//
// The layouts behind it are the host's, given in qodx4471.h; the call-out thunk follows
// them afresh at every call.
#pragma once

#include "qodx4471.h"

// Set by mcn_main, read by every call-out; null until the first handshake.
extern "C" mcn_host_context* host_context;
