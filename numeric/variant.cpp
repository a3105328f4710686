// SPDX-License-Identifier: MIT
// The one store of the chosen variants (see variant.hpp).
#include "numeric/variant.hpp"

namespace mcn::numeric::detail {

constinit std::atomic<std::uint32_t> chosen_variants_word{0};

variants resolve_variants() noexcept {
  const variants v = choose_variants(read_cpu_features(), variant_cap());
  chosen_variants_word.store(pack_variants(v), std::memory_order_relaxed);
  return v;
}

}  // namespace mcn::numeric::detail
