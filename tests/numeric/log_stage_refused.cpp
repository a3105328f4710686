// SPDX-License-Identifier: MIT
// Must not compile: the FMA quick stage with the precise stages' rounding test, which does
// not cover its bound. log_stage_refuses_an_uncovered_test compiles this file and passes
// only when the build stops at the stage object's own check.
#include "numeric/log_bounds.hpp"

namespace mcn::numeric::detail {

inline constexpr log_stage FMA_QUICK_WITH_A_TIGHTER_TEST{"fma_quick.g", LOG_FMA_QUICK.error,
                                                         LOG_FMA_PRECISE.test};

}  // namespace mcn::numeric::detail
