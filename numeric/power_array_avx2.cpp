// SPDX-License-Identifier: MIT
// power_array on AVX2, four lanes per vector. Built with -mavx2 -mno-fma and run only when
// the processor and the operating system support AVX2; nothing here may be shared with the
// baseline files, so every helper has internal linkage.
#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"
#include "numeric/simd_avx2.hpp"

namespace mcn::numeric {
namespace {

// Eight vectors in flight: the lanes' long dependency chains overlap until the adders and
// multipliers are busy, although the sixteen vector registers spill on many steps; since
// the groups go to the out-of-line paths by reference, that spilling costs less than the
// waiting it saves. Measured against five and six (slower by 8 to 10 % on the general and
// large-exponent paths) and ten or twelve (where the group no longer compiles to one
// straight block and runs two to three times slower).
inline constexpr std::size_t CHAINS = 8;

// The vocabulary, and the one step only power's kernel takes.
struct power_avx2 : kernel::with_pattern_steps<simd::avx2> {
  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word): 0 - bit.
  static mask low_bit(vd a) {
    const __m256i bit = _mm256_and_si256(_mm256_castpd_si256(a), _mm256_set1_epi64x(1));
    return _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_setzero_si256(), bit));
  }
};

}  // namespace

void detail::power_array_avx2(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<power_avx2, CHAINS>, power_avx2>(x, y, out, n);
}

}  // namespace mcn::numeric
