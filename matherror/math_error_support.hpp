// SPDX-License-Identifier: MIT
// The math error dispatcher: how a math function's error report surfaces.
#pragma once

#include <cstdint>

#include "matherror/records.hpp"

extern "C" {
// Reports error `tag` (0..224; larger tags are ignored) of a function whose arguments are
// behind arg1/arg2 and whose provisional result is behind result, all in the tag's precision.
// The caller returns whatever *result holds afterwards.
void math_error_support(const void* arg1, const void* arg2, void* result,
                        std::uint32_t tag) noexcept;

// The default float and long-double hooks: each passes control to its body, which returns 1
// and leaves the record alone. Each sits in an object of its own, so a program that links
// the static library and defines its own matherrf or matherrl gets its own.
int matherrf(mcn::matherror::record_float* record);
int matherrl(mcn::matherror::record_long_double* record);
int __libm_matherrf_ex(mcn::matherror::record_float* record);
int __libm_matherrl_ex(mcn::matherror::record_long_double* record);
}

namespace mcn::matherror {

// -1 silent, 0 finite record mode, 2 result mode, 3 exception mode (the load value), any
// other value infinite record mode. The module never writes it; tests and tools may.
extern std::int32_t lib_version_mode;

using hook_float = int (*)(record_float*);
// The double slot holds host_matherr_thunk, which hands its argument on untouched; the
// argument is the address of a record_double.
using hook_double = int (*)(void*);
using hook_long_double = int (*)(record_long_double*);

// Fixed at build time: matherrf, host_matherr_thunk, matherrl. Each hook's return value is
// ignored; its only way back is the record's retval.
extern const hook_float matherr_hook_float;
extern const hook_double matherr_hook_double;
extern const hook_long_double matherr_hook_long_double;

}  // namespace mcn::matherror
