// libmvec's and SLEEF's 8-lane pow and log, and the machine's AVX-512 operation throughput.
// Built for AVX-512F; called only when the processor has it. libmvec's entries are declared by
// their vector-ABI names: 'e' is the AVX-512 ISA class, N8 eight unmasked lanes, one 'v' per vector
// argument.
#include <immintrin.h>
#include <sleef.h>

#include "bench/compare_throughput.hpp"
#include "bench/compare_vector.hpp"
#include "bench/compare_walk.hpp"

extern "C" __m512d _ZGVeN8vv_pow(__m512d x, __m512d y);
extern "C" __m512d _ZGVeN8v_log(__m512d x);

namespace mcn::bench {
namespace {

struct avx512 {
  static constexpr std::size_t LANES = 8;
  static __m512d load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
};

const auto set1 = [](double v) { return _mm512_set1_pd(v); };

}  // namespace

void libmvec_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<avx512>([](__m512d a, __m512d b) { return _ZGVeN8vv_pow(a, b); }, x, y, out, n);
}
void libmvec_log_avx512(const double* x, double* out, std::size_t n) noexcept {
  walk<avx512>([](__m512d a) { return _ZGVeN8v_log(a); }, x, out, n);
}
void sleef_pow_avx512(const double* x, const double* y, double* out, std::size_t n) noexcept {
  walk<avx512>([](__m512d a, __m512d b) { return Sleef_powd8_u10avx512f(a, b); }, x, y, out, n);
}
void sleef_log_avx512(const double* x, double* out, std::size_t n) noexcept {
  walk<avx512>([](__m512d a) { return Sleef_logd8_u10avx512f(a); }, x, out, n);
}

void adds_avx512(std::size_t steps) noexcept {
  independent_chains<__m512d>(steps, set1,
                              [](__m512d a, __m512d, __m512d t) { return _mm512_add_pd(a, t); });
}
void muls_avx512(std::size_t steps) noexcept {
  independent_chains<__m512d>(steps, set1,
                              [](__m512d a, __m512d c, __m512d) { return _mm512_mul_pd(a, c); });
}
void divs_avx512(std::size_t steps) noexcept {
  independent_chains<__m512d>(steps, set1,
                              [](__m512d a, __m512d c, __m512d) { return _mm512_div_pd(a, c); });
}
void fmas_avx512(std::size_t steps) noexcept {
  independent_chains<__m512d>(
      steps, set1, [](__m512d a, __m512d c, __m512d t) { return _mm512_fmadd_pd(a, c, t); });
}

}  // namespace mcn::bench
