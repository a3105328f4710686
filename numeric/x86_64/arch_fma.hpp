// SPDX-License-Identifier: MIT
// How a function of log's FMA variant is marked on x86-64: compiled for FMA3 on its own,
// while its file, and everything it shares with other files through headers, stays baseline
// x86-64 code. Used as [[MCN_FMA_FUNCTION]] (attribute lists may hold more).
#pragma once

#define MCN_FMA_FUNCTION gnu::target("fma")
