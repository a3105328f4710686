// SPDX-License-Identifier: MIT
// choose_variants on x86-64: the x86-64 part of variant.hpp.
//
// power_array needs AVX2 or AVX-512 (F, DQ, BW, VL) for its wider variants; log_array needs
// FMA beside them; log takes its FMA variant where the processor has FMA, the portable one
// elsewhere.
#pragma once

#include "numeric/variant.hpp"

namespace mcn::numeric {

// AArch64's sets order above every x86-64 one, so a cap that names one of them caps nothing
// here, as an unknown text does.
static_assert(isa::neon > isa::avx512 && isa::scalar > isa::avx512);

// What runs on a processor with features f under the cap: every variant at most as wide as
// the cap, and log's FMA variant only when the cap admits AVX2 (sse2 means the portable log).
constexpr variants choose_variants(cpu_features f, isa cap) noexcept {
  const bool avx512 = f.avx512 && cap >= isa::avx512;
  const bool avx2 = f.avx2 && cap >= isa::avx2;
  const bool fma = f.fma && cap >= isa::avx2;
  return {avx512 ? isa::avx512
          : avx2 ? isa::avx2
                 : isa::sse2,
          avx512 && fma ? isa::avx512
          : avx2 && fma ? isa::avx2
                        : isa::sse2,
          fma};
}

}  // namespace mcn::numeric
