// SPDX-License-Identifier: MIT
// How a function of log's FMA variant is marked on AArch64: not at all, since fused
// multiply-add (fmadd, fmsub, fnmadd, fnmsub) is part of the base instruction set. The
// attribute list [[MCN_FMA_FUNCTION]] is then empty.
#pragma once

#define MCN_FMA_FUNCTION
