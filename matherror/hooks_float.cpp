// SPDX-License-Identifier: MIT
// The default float matherr hook, alone in its object: a program that links the static
// library and defines its own matherrf gets its own, and this object is never pulled in.
#include "matherror/math_error_support.hpp"

extern "C" int matherrf(mcn::matherror::record_float* record) { return __libm_matherrf_ex(record); }
