// SPDX-License-Identifier: MIT
// power_array on AArch64's Advanced SIMD (NEON), two lanes per vector: the baseline every
// AArch64 processor runs.
#include "numeric/power_array.hpp"
#include "numeric/power_array_kernel.hpp"
#include "numeric/simd_neon.hpp"

namespace mcn::numeric {
namespace {

// Four vectors in flight, chosen from the compiled code (GCC 12), since no AArch64 machine
// times it here: eight lanes overlap their long dependency chains (two divisions each),
// and the group's general path still compiles into the loop as one straight block (up to
// five vectors do; from six on it goes out of line and hands its group back through the
// stack, as x86-64's wider groups do), at about twelve spilled registers per element
// against six for two vectors.
inline constexpr std::size_t CHAINS = 4;

// The vocabulary, and the steps only power's kernel takes.
struct power_neon : kernel::with_pattern_steps<simd::neon> {
  // The lanes whose lowest bit is set (a whole number below 2^31 in the low word).
  static mask low_bit(vd a) { return vtstq_u64(as_int(a), vdupq_n_u64(1)); }
  // The steps that a bit select does in one instruction: x's fraction under 1.0's sign and
  // exponent, and z's sign bit over a's other bits.
  static vd mantissa(vd x) {  // 1.fraction, for a positive normal x
    return vbslq_f64(vdupq_n_u64(FRACTION_MASK), x, vdupq_n_f64(constants::ONE));
  }
  static vd or_sign(vd a, vd z) { return vbslq_f64(vdupq_n_u64(SIGN_MASK), z, a); }
};

}  // namespace

void detail::power_array_neon(const double* x, const double* y, double* out,
                              std::size_t n) noexcept {
  kernel::power_array_loop<kernel::group<power_neon, CHAINS>, power_neon>(x, y, out, n);
}

}  // namespace mcn::numeric
