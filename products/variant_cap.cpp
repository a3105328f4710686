// SPDX-License-Identifier: MIT
// The module's cap on the numeric variants: none. The module reads no environment and
// imports nothing for it, so it chooses by the processor alone.
#include "numeric/variant.hpp"

namespace mcn::numeric {

isa variant_cap() noexcept { return isa::avx512; }

}  // namespace mcn::numeric
