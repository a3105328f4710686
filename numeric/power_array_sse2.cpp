// SPDX-License-Identifier: MIT
// power_array on SSE2, two lanes per vector: the baseline every x86-64 processor runs.
#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"
#include "numeric/simd_sse2.hpp"

namespace mcn::numeric {
namespace {

// The vocabulary, and the one step only power's kernel takes.
struct power_sse2 : kernel::with_pattern_steps<simd::sse2> {
  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word): 0 - bit.
  static mask low_bit(vd a) {
    const __m128i bit = _mm_and_si128(_mm_castpd_si128(a), _mm_set1_epi64x(1));
    return _mm_castsi128_pd(_mm_sub_epi64(_mm_setzero_si128(), bit));
  }
};

// Eight vectors in flight, as on AVX2: their chains overlap although the sixteen registers
// spill (against four: about 20 % less time on the general and large-exponent paths, about
// 10 % more on the whole-number path).
inline constexpr std::size_t CHAINS = 8;

}  // namespace

void detail::power_array_sse2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<power_sse2, CHAINS>, power_sse2>(x, y, out, n);
}

}  // namespace mcn::numeric
