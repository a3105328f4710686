// SPDX-License-Identifier: MIT
// The one state of the array dispatch (array_dispatch.hpp).
#include "numeric/array_dispatch.hpp"

namespace mcn::numeric::detail {

MCN_THREAD_WORD(array_caller_modes);

}  // namespace mcn::numeric::detail
