// log_array on SSE2, two lanes per vector: the baseline every x86-64 processor runs, with
// the portable variant's operations (no FMA).
#include <emmintrin.h>

#include "numeric/log_array.hpp"
#include "numeric/log_array_kernel.hpp"

namespace mcn::numeric {
namespace {

struct sse2_ops {
  using vd = __m128d;
  using vi = __m128i;
  static constexpr std::size_t WIDTH = 2;
  static constexpr bool FMA = false;

  static vd load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, vd v) { _mm_storeu_pd(p, v); }
  static vd set1(double v) { return _mm_set1_pd(v); }
  static vi splat64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
  static vi as_int(vd a) { return _mm_castpd_si128(a); }
  static vd as_double(vi a) { return _mm_castsi128_pd(a); }
  static vi sub64(vi a, vi b) { return _mm_sub_epi64(a, b); }
  static vi and64(vi a, vi b) { return _mm_and_si128(a, b); }
  static vi or64(vi a, vi b) { return _mm_or_si128(a, b); }
  static vi xor64(vi a, vi b) { return _mm_xor_si128(a, b); }
  static vi srl64(vi a, int n) { return _mm_srli_epi64(a, n); }
  // r, t_hi and t_mid of each lane's row: two row loads and a 2x2 transpose, t_mid apart.
  static void rows(vi bucket, vd& r, vd& t_hi, vd& t_mid) {
    const double* p[WIDTH];
    log_kernel::row_addresses(bucket, p);
    const vd a = _mm_load_pd(p[0]), b = _mm_load_pd(p[1]);
    r = _mm_unpacklo_pd(a, b);
    t_hi = _mm_unpackhi_pd(a, b);
    t_mid = _mm_loadh_pd(_mm_load_sd(p[0] + 2), p[1] + 2);
  }
  static vd add(vd a, vd b) { return _mm_add_pd(a, b); }
  static vd sub(vd a, vd b) { return _mm_sub_pd(a, b); }
  static vd mul(vd a, vd b) { return _mm_mul_pd(a, b); }
  static vd clear_lo(vd a) { return _mm_and_pd(a, _mm_set1_pd(from_bits(HI_WORD_MASK))); }
  static vd cmp_eq(vd a, vd b) { return _mm_cmpeq_pd(a, b); }
  static vd cmp_ge(vd a, vd b) { return _mm_cmpge_pd(a, b); }
  static vd cmp_lt(vd a, vd b) { return _mm_cmplt_pd(a, b); }
  static vd cmp_gt(vd a, vd b) { return _mm_cmpgt_pd(a, b); }
  static vd mask_and(vd a, vd b) { return _mm_and_pd(a, b); }
  static unsigned mask_bits(vd m) { return static_cast<unsigned>(_mm_movemask_pd(m)); }
};

}  // namespace

void detail::log_array_sse2(const double* x, double* out, std::size_t n) noexcept {
  log_kernel::log_array_loop<sse2_ops>(x, out, n);
}

}  // namespace mcn::numeric
