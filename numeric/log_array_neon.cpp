// SPDX-License-Identifier: MIT
// log_array on AArch64's Advanced SIMD (NEON), two lanes per vector, with the FMA variant's
// operations: every AArch64 processor fuses a multiply and an add, so the scalar log there
// is its FMA variant, and the lanes run that variant's quick stage.
#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"
#include "numeric/simd_neon.hpp"

namespace mcn::numeric {
namespace {

// The vocabulary, and the steps only the log kernel takes.
struct log_neon : simd::neon {
  static vd fma(vd a, vd b, vd c) { return vfmaq_f64(c, a, b); }  // a*b + c
  // r, t_hi and t_mid of each lane's row: two row loads paired by lane, t_mid apart.
  static void rows(const double* const (&p)[WIDTH], vd& r, vd& t_hi, vd& t_mid) {
    const vd a = vld1q_f64(p[0]), b = vld1q_f64(p[1]);
    r = vzip1q_f64(a, b);
    t_hi = vzip2q_f64(a, b);
    t_mid = vcombine_f64(vld1_f64(p[0] + 2), vld1_f64(p[1] + 2));
  }
};

}  // namespace

void detail::log_array_neon(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<log_neon>(x, out, n);
}

}  // namespace mcn::numeric
