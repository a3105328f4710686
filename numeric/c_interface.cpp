// SPDX-License-Identifier: MIT
// The C interface of the numeric library, declared in include/qodx4471_numeric.h.
#include "mcn/build_config.hpp"
#include "numeric/exp_guarded.hpp"
#include "numeric/log.hpp"
#include "numeric/log_array.hpp"
#include "numeric/power.hpp"
#include "numeric/power_array.hpp"
#include "numeric/variant.hpp"
#include "qodx4471_numeric.h"

// Each function passes its arguments unchanged to its C++ counterpart and keeps no state, so
// results, raises and edge cases are decided there.
extern "C" double mcn_power(double x, double y) noexcept { return mcn::numeric::power(x, y); }

extern "C" double mcn_log(double x) noexcept { return mcn::numeric::log(x); }

extern "C" double mcn_exp_guarded(double x) noexcept { return mcn::numeric::exp_guarded(x); }

// The exponent sum is 64-bit, so no n overflows it: 1.0 with n = 1024 reaches field 2047 and gives
// +infinity, n = -1023 reaches 0 and gives +0.0.
extern "C" double mcn_scale_by_pow2(double x, std::int32_t n) noexcept {
  return mcn::numeric::scale_by_pow2(x, n);
}

extern "C" void mcn_power_array(const double* x, const double* y, double* out,
                                std::size_t n) noexcept {
  mcn::numeric::power_array(x, y, out, n);
}

extern "C" void mcn_log_array(const double* x, double* out, std::size_t n) noexcept {
  mcn::numeric::log_array(x, out, n);
}

extern "C" const char* mcn_numeric_version(void) noexcept { return mcn::build_config::release_id; }

// Names the variant chosen for power_array only; log_array's choice and log's FMA choice are
// separate members of the record.
extern "C" const char* mcn_numeric_isa(void) noexcept {
  return mcn::numeric::isa_name(mcn::numeric::chosen_variants().power_array);
}
