// SPDX-License-Identifier: MIT
// The bodies of the default hooks: accept the record as it is. Kept apart from matherrf and
// matherrl so that a program's own hook can still hand a record on to the default body.
#include "matherror/math_error_support.hpp"

extern "C" int __libm_matherrf_ex(mcn::matherror::record_float* /*record*/) { return 1; }

extern "C" int __libm_matherrl_ex(mcn::matherror::record_long_double* /*record*/) { return 1; }
