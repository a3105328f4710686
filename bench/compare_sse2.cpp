// libmvec's and SLEEF's 2-lane pow and log, and the machine's SSE2 operation throughput.
// libmvec's entries are declared by their vector-ABI names: 'b' is the SSE ISA class, N2
// two unmasked lanes, one 'v' per vector argument.
#include <emmintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"

extern "C" __m128d _ZGVbN2vv_pow(__m128d x, __m128d y);
extern "C" __m128d _ZGVbN2v_log(__m128d x);

namespace mcn::bench {
namespace {

struct sse2 {
  static constexpr std::size_t LANES = 2;
  static __m128d load(const double* p) { return _mm_loadu_pd(p); }
  static void store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
};

const auto set1 = [](double v) { return _mm_set1_pd(v); };

}  // namespace

void libmvec_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<sse2>([](__m128d a, __m128d b) { return _ZGVbN2vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_sse2(const double* x, double* out, std::size_t n) noexcept {
  walk<sse2>([](__m128d a) { return _ZGVbN2v_log(a); }, x, out, n);
}
void sleef_pow_sse2(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<sse2>([](__m128d a, __m128d b) { return Sleef_powd2_u10sse2(a, b); }, x, y, out, n);
}
void sleef_log_sse2(const double* x, double* out, std::size_t n) noexcept {
  walk<sse2>([](__m128d a) { return Sleef_logd2_u10sse2(a); }, x, out, n);
}

void adds_sse2(std::size_t steps) noexcept {
  independent_chains<__m128d>(steps, set1,
                              [](__m128d a, __m128d, __m128d t) { return _mm_add_pd(a, t); });
}
void muls_sse2(std::size_t steps) noexcept {
  independent_chains<__m128d>(steps, set1,
                              [](__m128d a, __m128d c, __m128d) { return _mm_mul_pd(a, c); });
}
void divs_sse2(std::size_t steps) noexcept {
  independent_chains<__m128d>(steps, set1,
                              [](__m128d a, __m128d c, __m128d) { return _mm_div_pd(a, c); });
}

}  // namespace mcn::bench
