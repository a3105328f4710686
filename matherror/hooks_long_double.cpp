// SPDX-License-Identifier: MIT
// The default long-double matherr hook, alone in its object: a program that links the
// static library and defines its own matherrl gets its own, and this object is never
// pulled in.
#include "matherror/math_error_support.hpp"

extern "C" int matherrl(mcn::matherror::record_long_double* record) {
  return __libm_matherrl_ex(record);
}
