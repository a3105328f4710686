// SPDX-License-Identifier: MIT
// SLEEF's scalar u10 pow, log and exp in the form built for FMA, the one that suits a
// processor with FMA (its plain scalar entries are the portable forms, chosen at build
// time, not at run time). Declared here by name: sleef.h offers them only where the
// compiler announces fast FMA, which Clang does not. Call them only when the processor has
// FMA.
#include "bench/compare_vector.hpp"

extern "C" double Sleef_powd1_u10purecfma(double x, double y);
extern "C" double Sleef_logd1_u10purecfma(double x);
extern "C" double Sleef_expd1_u10purecfma(double x);

namespace mcn::bench {

double sleef_pow_fma(double x, double y) noexcept { return Sleef_powd1_u10purecfma(x, y); }
double sleef_log_fma(double x) noexcept { return Sleef_logd1_u10purecfma(x); }
double sleef_exp_fma(double x) noexcept { return Sleef_expd1_u10purecfma(x); }

}  // namespace mcn::bench
