// SPDX-License-Identifier: MIT
// log_array on AVX-512, eight lanes per vector. Built with -mavx512f -mavx512dq -mavx512bw
// -mavx512vl -mfma and run only when the processor and the operating system support them;
// nothing here may be shared with the baseline files, so every helper has internal linkage.
// Once GCC 12 inlines its AVX-512 intrinsics, it warns about their undefined pass-through
// operand, which the unmasked forms never read (as "maybe" in optimised builds, as certain
// once the sanitizers instrument the code).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"
#include "numeric/simd_avx512.hpp"

namespace mcn::numeric {
namespace {

// The vocabulary, and the steps only the log kernel takes.
struct log_avx512 : simd::avx512 {
  static vd fma(vd a, vd b, vd c) { return _mm512_fmadd_pd(a, b, c); }  // a*b + c
  // r, t_hi and t_mid of each lane's row: eight row loads, paired into four vectors, and a
  // transpose by unpacking and two-source permutes.
  static void rows(const double* const (&p)[WIDTH], vd& r, vd& t_hi, vd& t_mid) {
    const auto pair = [](const double* lo, const double* hi) {
      return _mm512_insertf64x4(_mm512_castpd256_pd512(_mm256_load_pd(lo)), _mm256_load_pd(hi), 1);
    };
    // Lanes of a: row 0 then row 1 (r, t_hi, t_mid, pad each); b: rows 2, 3; and so on.
    const vd a = pair(p[0], p[1]), b = pair(p[2], p[3]);
    const vd c = pair(p[4], p[5]), d = pair(p[6], p[7]);
    // lo_ab: r0 r2 m0 m2 r1 r3 m1 m3 (m for t_mid); hi_ab: h0 h2 . . h1 h3 . . (h for t_hi).
    const vd lo_ab = _mm512_unpacklo_pd(a, b), hi_ab = _mm512_unpackhi_pd(a, b);
    const vd lo_cd = _mm512_unpacklo_pd(c, d), hi_cd = _mm512_unpackhi_pd(c, d);
    const vi first = _mm512_setr_epi64(0, 4, 1, 5, 8, 12, 9, 13);
    const vi second = _mm512_setr_epi64(2, 6, 3, 7, 10, 14, 11, 15);
    r = _mm512_permutex2var_pd(lo_ab, first, lo_cd);
    t_mid = _mm512_permutex2var_pd(lo_ab, second, lo_cd);
    t_hi = _mm512_permutex2var_pd(hi_ab, first, hi_cd);
  }
};

}  // namespace

void detail::log_array_avx512(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<log_avx512>(x, out, n);
}

}  // namespace mcn::numeric
